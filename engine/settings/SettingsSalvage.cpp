/*
 * Recovers rows of key, type and value from a SQLite file that may be damaged and turns them into
 * typed settings. Read lets SQLite scan the table and, if that stops early, hands the raw bytes to
 * ScanPages. There PageImage lays the log's pages over the file's, ScanImage visits the table
 * leaves, CellPayload gathers a row's bytes and DecodeRecord splits them into columns. Both routes
 * end in ToValue, so they accept the same types and ranges, and both fill the map with emplace, so
 * a key already found is not replaced.
 */
#include "engine/settings/SettingsSalvage.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Column = SettingsSalvage::Column;

// The "type" column holds the SettingValue alternative index.
constexpr int INT_TYPE = 0;
constexpr int FLOAT_TYPE = 1;
constexpr int STRING_TYPE = 2;
// The numbers are stored in files, so reordering the alternatives of SettingValue would make
// existing rows read as another type; these checks stop the build instead.
static_assert(std::is_same_v<std::variant_alternative_t<INT_TYPE, SettingValue>, int>);
static_assert(std::is_same_v<std::variant_alternative_t<FLOAT_TYPE, SettingValue>, float>);
static_assert(std::is_same_v<std::variant_alternative_t<STRING_TYPE, SettingValue>, std::string>);

constexpr char DATABASE_MAGIC[] = "SQLite format 3";  // and its terminating zero: 16 bytes
constexpr std::uint32_t LOG_MAGIC = 0x377f0682;       // the low bit picks the checksum byte order
// A log is one 32-byte header, then frames, each a 24-byte header followed by one whole page.
constexpr std::size_t LOG_HEADER = 32;
constexpr std::size_t FRAME_HEADER = 24;
constexpr std::uint8_t TABLE_LEAF = 0x0D;
// A damaged cell can claim any size; the cap keeps CellPayload from gathering more than 16 MiB for
// one row.
constexpr std::size_t MAX_CELL_PAYLOAD = 16u * 1024u * 1024u;

// SQLite keeps the numbers of its page and log headers big-endian, so they are put together byte
// by byte whatever the host's order.
std::uint32_t Big32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t Big16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

// A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 4100 & 4099 is
// 4096.
bool ValidPageSize(std::uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// A database image split into pages, the log's committed pages over the file's.
class PageImage {
public:
    // Page numbers start at 1, and a partial page at the end is left out. The map points into both
    // strings without copying, so they must outlive the image.
    PageImage(const std::string& database, const std::string& log, std::uint32_t pageSize) : pageSize(pageSize) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(database.data());
        for (std::size_t at = 0; at + pageSize <= database.size(); at += pageSize)
            pages[static_cast<std::uint32_t>(at / pageSize + 1)] = bytes + at;
        ApplyLog(log);
    }

    std::uint32_t PageSize() const { return pageSize; }
    const unsigned char* Page(std::uint32_t number) const {
        const auto it = pages.find(number);
        return it == pages.end() ? nullptr : it->second;
    }
    const std::unordered_map<std::uint32_t, const unsigned char*>& Pages() const { return pages; }

private:
    void ApplyLog(const std::string& log) {
        if (log.size() < LOG_HEADER) return;
        const auto* bytes = reinterpret_cast<const unsigned char*>(log.data());
        // A log with another page size is ignored whole, since its frames could not stand in for
        // these pages.
        if ((Big32(bytes) & ~1u) != LOG_MAGIC || Big32(bytes + 8) != pageSize) return;
        // Frames of an older generation of the log carry other salts; frames
        // after the last commit belong to a transaction that never ended.
        std::unordered_map<std::uint32_t, const unsigned char*> pending;
        for (std::size_t at = LOG_HEADER; at + FRAME_HEADER + pageSize <= log.size(); at += FRAME_HEADER + pageSize) {
            const unsigned char* frame = bytes + at;
            // Bytes 16 to 23 of the log header are its two salts, which each frame repeats at its
            // own byte 8.
            if (std::memcmp(frame + 8, bytes + 16, 8) != 0) break;
            const std::uint32_t number = Big32(frame);
            if (number == 0) break;
            // A page written twice in one transaction keeps its later frame.
            pending[number] = frame + FRAME_HEADER;
            // This field is nonzero only in a commit frame, so pending pages reach the image a
            // whole transaction at a time.
            if (Big32(frame + 4) != 0) {
                for (const auto& [page, image] : pending) pages[page] = image;
                pending.clear();
            }
        }
    }

    std::uint32_t pageSize;
    std::unordered_map<std::uint32_t, const unsigned char*> pages;
};

// Reads SQLite's variable-length integers within [at, end).
bool Varint(const unsigned char*& at, const unsigned char* end, std::uint64_t& out) {
    // Each byte adds seven bits, and its high bit says that another follows: 0x81 0x00 gives 128.
    // A ninth byte gives all eight of its bits, which makes 64. On failure `at` has already moved,
    // so callers give up on the cell or record.
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) return false;
        const unsigned char byte = *at++;
        if (i == 8) {
            out = (out << 8) | byte;
            return true;
        }
        out = (out << 7) | (byte & 0x7f);
        if (!(byte & 0x80)) return true;
    }
    return true;
}

// The payload of one table-leaf cell, its overflow chain followed through the image.
bool CellPayload(const PageImage& image, const unsigned char* page, std::uint32_t usable, std::uint32_t cellOffset,
                 std::string& payload) {
    const std::uint32_t pageSize = image.PageSize();
    if (cellOffset >= pageSize) return false;
    const unsigned char* at = page + cellOffset;
    const unsigned char* end = page + pageSize;
    std::uint64_t size = 0, rowid = 0;
    if (!Varint(at, end, size) || !Varint(at, end, rowid) || size > MAX_CELL_PAYLOAD) return false;
    // The local share of a payload that overflows, as the file format defines it.
    const std::uint64_t maxLocal = usable - 35;
    std::uint64_t local = size;
    // With 4096 usable bytes maxLocal is 4061 and minLocal 489. A payload of 5000 gives k = 489 +
    // 4511 % 4092 = 908, so 908 bytes lie in the cell and 4092 fill one overflow page. A payload
    // of 4500 gives k = 4500, too large, so only 489 stay local.
    if (size > maxLocal) {
        const std::uint64_t minLocal = (usable - 12) * 32 / 255 - 23;
        const std::uint64_t k = minLocal + (size - minLocal) % (usable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    // An overflowing payload is followed by the four-byte number of its first overflow page, which
    // must fit on the page too.
    if (static_cast<std::uint64_t>(end - at) < local + (local < size ? 4 : 0)) return false;
    payload.assign(reinterpret_cast<const char*>(at), static_cast<std::size_t>(local));
    if (local == size) return true;
    std::uint32_t next = Big32(at + local);
    std::set<std::uint32_t> seen;
    while (payload.size() < size) {
        const unsigned char* overflow = image.Page(next);
        // A page met twice means the chain loops. A chain that ends early fails here as well,
        // because page 0 is never in the image.
        if (!overflow || !seen.insert(next).second) return false;
        // The first four bytes of an overflow page name the next one, so it carries at most usable
        // - 4 bytes of payload.
        const std::size_t take = std::min<std::size_t>(usable - 4, static_cast<std::size_t>(size - payload.size()));
        payload.append(reinterpret_cast<const char*>(overflow + 4), take);
        next = Big32(overflow);
    }
    return true;
}

// A record of exactly three columns (key, type, value); false for any other.
bool DecodeRecord(const std::string& payload, Column (&columns)[3]) {
    const auto* begin = reinterpret_cast<const unsigned char*>(payload.data());
    const unsigned char* end = begin + payload.size();
    const unsigned char* at = begin;
    std::uint64_t headerSize = 0;
    if (!Varint(at, end, headerSize) || headerSize > payload.size()) return false;
    // The header size counts its own varint, so the type codes fill the rest of the header and the
    // column bytes start here.
    const unsigned char* headerEnd = begin + headerSize;
    std::uint64_t types[3];
    int count = 0;
    while (at < headerEnd) {
        std::uint64_t type = 0;
        if (count == 3 || !Varint(at, headerEnd, type)) return false;
        types[count++] = type;
    }
    if (count != 3) return false;
    const unsigned char* body = headerEnd;
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t type = types[i];
        Column& column = columns[i];
        std::size_t size = 0;
        if (type == 0) {
            column.kind = Column::Kind::Null;
        } else if (type <= 6 || type == 8 || type == 9) {
            // Codes 1 to 6 are big-endian integers of these widths; codes 8 and 9 mean the
            // constants 0 and 1 and take no bytes in the body.
            static constexpr std::size_t SIZES[] = {0, 1, 2, 3, 4, 6, 8};
            column.kind = Column::Kind::Integer;
            size = type <= 6 ? SIZES[type] : 0;
            if (static_cast<std::size_t>(end - body) < size) return false;
            std::uint64_t bits = 0;
            for (std::size_t b = 0; b < size; ++b) bits = (bits << 8) | body[b];
            // A one-byte 0xFE must become -2, not 254, so the bits above a short negative number
            // are set. Eight bytes already fill the number, and shifting by 64 would be undefined.
            if (size > 0 && size < 8 && (body[0] & 0x80)) bits |= ~std::uint64_t{0} << (size * 8);  // sign
            std::int64_t number = 0;
            std::memcpy(&number, &bits, sizeof number);
            column.integer = type == 8 ? 0 : type == 9 ? 1 : number;
        } else if (type == 7) {
            // The number itself is not decoded, because ToValue accepts no Real; its eight bytes
            // are only stepped over.
            column.kind = Column::Kind::Real;
            size = 8;
        } else if (type >= 12) {
            // Code 23 is odd, so it is a text, of (23 - 12) / 2 = 5 bytes; code 22 would be a blob
            // of the same length.
            column.kind = type % 2 == 0 ? Column::Kind::Blob : Column::Kind::Text;
            size = static_cast<std::size_t>((type - 12) / 2);
            if (static_cast<std::size_t>(end - body) < size) return false;
            column.text.assign(reinterpret_cast<const char*>(body), size);
        } else {
            return false;  // 10 and 11 are reserved
        }
        if (static_cast<std::size_t>(end - body) < size) return false;
        body += size;
    }
    return true;
}

// Pages the header names as free: their old rows were deleted or moved.
std::set<std::uint32_t> FreePages(const PageImage& image) {
    std::set<std::uint32_t> free;
    const unsigned char* first = image.Page(1);
    if (!first || std::memcmp(first, DATABASE_MAGIC, sizeof DATABASE_MAGIC) != 0) return free;
    // The header names the first trunk page. Each trunk holds the next trunk's number, a count of
    // leaves and then the leaf numbers.
    std::uint32_t trunk = Big32(first + 32);
    const std::size_t limit = image.Pages().size();
    while (trunk != 0 && free.size() < limit) {
        const unsigned char* page = image.Page(trunk);
        // A trunk that is missing or already listed ends the walk, so a looped list cannot run
        // forever; the pages found so far still count as free.
        if (!page || !free.insert(trunk).second) break;
        // The count may be garbage, so it is cut to the entries that fit on a page, 1022 for 4096
        // bytes.
        const std::uint32_t leaves = std::min<std::uint32_t>(Big32(page + 4), (image.PageSize() - 8) / 4);
        for (std::uint32_t i = 0; i < leaves; ++i) free.insert(Big32(page + 8 + 4 * i));
        trunk = Big32(page);
    }
    return free;
}

// Looks at the pages one by one instead of walking down the table's tree, so a leaf is still found
// when the pages that lead to it are broken.
SettingsSalvage::Values ScanImage(const PageImage& image, std::uint32_t reserved) {
    SettingsSalvage::Values values;
    const std::uint32_t pageSize = image.PageSize();
    // 480 is the smallest usable size the file format allows, and it keeps the unsigned
    // subtractions in CellPayload from wrapping around.
    if (reserved >= pageSize || pageSize - reserved < 480) return values;
    const std::uint32_t usable = pageSize - reserved;
    const std::set<std::uint32_t> free = FreePages(image);
    // In page order, so that the outcome does not hang on the map's order.
    std::set<std::uint32_t> numbers;
    for (const auto& entry : image.Pages()) numbers.insert(entry.first);
    std::string payload;
    for (const std::uint32_t number : numbers) {
        if (free.contains(number)) continue;
        const unsigned char* page = image.Page(number);
        // Page 1 starts with the 100-byte database header, and its own page header follows.
        const std::uint32_t headerAt = number == 1 ? 100 : 0;
        // A leaf of SQLite's schema table passes this test too, but its records have five columns
        // and DecodeRecord refuses them.
        if (page[headerAt] != TABLE_LEAF) continue;
        const std::uint32_t cells = Big16(page + headerAt + 3);
        const std::uint32_t pointers = headerAt + 8;
        // The cell pointers, two bytes each, follow the 8-byte leaf header; a count that would run
        // them past the usable area marks the page as unreadable.
        if (pointers + 2 * cells > usable) continue;
        for (std::uint32_t i = 0; i < cells; ++i) {
            Column columns[3];
            SettingValue value;
            if (!CellPayload(image, page, usable, Big16(page + pointers + 2 * i), payload) ||
                !DecodeRecord(payload, columns) || columns[0].kind != Column::Kind::Text ||
                !SettingsSalvage::ToValue(columns[1], columns[2], value)) {
                // A bad cell costs only its own row; the other pointers on the page are still
                // tried.
                continue;
            }
            values.emplace(std::move(columns[0].text), std::move(value));  // the first copy of a key stays
        }
    }
    return values;
}

std::string ReadAll(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // An unreadable or oversized file gives an empty string, which ScanPages takes as having no
    // pages. The limit applies to the database and the log separately.
    if (ec || size > SettingsSalvage::MAX_PAGE_SCAN_BYTES) return {};
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Column SalvageColumnOf(sqlite3_stmt* row, int index) {
    Column column;
    switch (sqlite3_column_type(row, index)) {
        case SQLITE_INTEGER:
            column.kind = Column::Kind::Integer;
            column.integer = sqlite3_column_int64(row, index);
            break;
        case SQLITE_FLOAT: column.kind = Column::Kind::Real; break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            column.kind = sqlite3_column_type(row, index) == SQLITE_TEXT ? Column::Kind::Text : Column::Kind::Blob;
            const auto* text = static_cast<const char*>(sqlite3_column_blob(row, index));
            // The length is passed explicitly so that zero bytes inside a text survive; a null
            // pointer leaves the text empty.
            if (text) column.text.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(row, index)));
            break;
        }
        default: break;
    }
    return column;
}

// The table through SQLite, as far as it reads; true when it read to the end.
bool ScanWithSqlite(const std::string& uri, int flags, SettingsSalvage::Values& values) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* select = nullptr;
    // NOT INDEXED: the rows come from the table itself, never through a key index that may be the broken part.
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings NOT INDEXED", -1, &select, nullptr);
    // A failed open or prepare skips the loop, so a null statement is never stepped.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(select);
        if (rc != SQLITE_ROW) break;
        const Column key = SalvageColumnOf(select, 0);
        SettingValue value;
        if (key.kind == Column::Kind::Text &&
            SettingsSalvage::ToValue(SalvageColumnOf(select, 1), SalvageColumnOf(select, 2), value))
            values.emplace(key.text, std::move(value));
    }
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    // Rows read before an error stay in `values`, and rows refused by ToValue do not make the scan
    // incomplete.
    return rc == SQLITE_DONE;
}

// A file name as a SQLite URI path ("%", "?" and "#" would end or change it).
std::string SalvageUri(const std::string& path) {
    std::string out = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char HEX[] = "0123456789ABCDEF";
            out += '%';
            // The two hex digits come from the high and low half of the byte: "a#1" becomes
            // "file:a%231".
            out += HEX[static_cast<unsigned char>(c) >> 4];
            out += HEX[static_cast<unsigned char>(c) & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// `out` is written only on success. The type column chooses which kind and range the value column
// must have, so nothing is converted or clamped.
bool SettingsSalvage::ToValue(const Column& type, const Column& value, SettingValue& out) {
    if (type.kind != Column::Kind::Integer) return false;
    switch (type.integer) {
        case INT_TYPE:
            if (value.kind != Column::Kind::Integer || value.integer < std::numeric_limits<int>::min() ||
                value.integer > std::numeric_limits<int>::max()) {
                return false;
            }
            out.emplace<int>(static_cast<int>(value.integer));
            return true;
        case FLOAT_TYPE: {
            // Floats are stored as their bit pattern (REAL would lose NaN and -0.0).
            if (value.kind != Column::Kind::Integer || value.integer < 0 ||
                value.integer > std::numeric_limits<std::uint32_t>::max()) {
                return false;
            }
            // 1.0f is stored as the integer 1065353216 (0x3F800000), and copying the bits gives
            // back the same float.
            const auto bits = static_cast<std::uint32_t>(value.integer);
            float number = 0.0f;
            std::memcpy(&number, &bits, sizeof number);
            out.emplace<float>(number);
            return true;
        }
        case STRING_TYPE:
            if (value.kind != Column::Kind::Text) return false;
            out.emplace<std::string>(value.text);
            return true;
        default: return false;
    }
}

SettingsSalvage::Values SettingsSalvage::ScanPages(const std::string& database, const std::string& log) {
    const auto* header = reinterpret_cast<const unsigned char*>(database.data());
    const bool headerReads = database.size() >= 100 && std::memcmp(header, DATABASE_MAGIC, sizeof DATABASE_MAGIC) == 0;
    std::uint32_t pageSize = 0;
    std::uint32_t reserved = 0;
    if (headerReads) {
        // The two-byte field cannot hold 65536, so the format writes 1 for it.
        pageSize = Big16(header + 16) == 1 ? 65536 : Big16(header + 16);
        reserved = header[20];
    }
    // The log header repeats the page size, which helps when the database's first page is lost;
    // `reserved` then stays as read, or 0 without a readable header.
    if (!ValidPageSize(pageSize) && log.size() >= LOG_HEADER)
        pageSize = Big32(reinterpret_cast<const unsigned char*>(log.data()) + 8);
    if (ValidPageSize(pageSize)) return ScanImage(PageImage(database, log, pageSize), reserved);
    // Nothing tells the page size: the size that reads the most rows is the one.
    Values best;
    // Tries the eight powers of two from 512 to 65536; on a tie the smaller size stays.
    for (std::uint32_t size = 512; size <= 65536; size *= 2) {
        Values found = ScanImage(PageImage(database, log, size), 0);
        if (found.size() > best.size()) best = std::move(found);
    }
    return best;
}

SettingsSalvage::Values SettingsSalvage::Read(const fs::path& file, bool& complete) {
    Values values;
    // Cleared first, so that each path on which SQLite never gets to scan reports an incomplete
    // read.
    complete = false;
    std::error_code ec;
    fs::path log = file;
    log += "-wal";
    const bool hasLog = fs::exists(log, ec) && fs::file_size(log, ec) > 0;
    if (hasLog) {
        // SQLite reads a log only with write access beside it: read a private copy of the pair.
        std::string folder = (fs::temp_directory_path(ec) / "settings-salvage-XXXXXX").string();
        // mkdtemp replaces the X's in place, so `folder` holds the real name afterwards.
        if (!ec && mkdtemp(folder.data())) {
            const fs::path copy = fs::path(folder) / "settings.sqlite";
            fs::path copyLog = copy;
            // SQLite finds a log by name, so the copy must be called exactly like the copied
            // database plus "-wal".
            copyLog += "-wal";
            std::error_code copyError;
            fs::copy_file(file, copy, copyError);
            if (!copyError) fs::copy_file(log, copyLog, copyError);
            if (!copyError) complete = ScanWithSqlite(SalvageUri(copy.string()), SQLITE_OPEN_READWRITE, values);
            // The scan has closed its database by now, so the copies and any side files SQLite
            // made go together.
            fs::remove_all(folder, ec);
        }
    } else {
        // immutable=1 makes SQLite take no locks and look for no log, which suits this branch,
        // where no log with content was found. It is added after the escaping so that its "?"
        // still starts the query.
        complete = ScanWithSqlite(SalvageUri(file.string()) + "?immutable=1", SQLITE_OPEN_READONLY, values);
    }
    // An incomplete scan, or a copy that could not be made, goes on to the raw pages of the
    // original files.
    if (complete) return values;
    // SQLite stopped short: whatever else still parses, page by page.
    for (auto& [key, value] : ScanPages(ReadAll(file), hasLog ? ReadAll(log) : std::string()))
        values.emplace(key, std::move(value));
    return values;
}

}  // namespace Engine
