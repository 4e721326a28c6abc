/*
 * Stores a channel's records so that a write cut short leaves the old or the new text whole, and
 * merges in a side file that stands in while the main file cannot be read. Write replaces the file
 * through a temporary one. Read marks the file Held when it fails, and Merged once the side file's
 * records are in the text it returns; DropMergedSide, which belongs after a successful Write,
 * deletes the side file only in the Merged state. The states live in memory under one mutex, so a
 * new run starts without them and goes by the files it finds.
 */
#include "analytics/serverlog/ChannelFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "analytics/serverlog/RecordList.h"
#include "engine/log/Debug.h"

namespace Analytics {
namespace fs = std::filesystem;
namespace {

std::atomic<ChannelFile::Step> injectedFailure{ChannelFile::Step::None};

// Files held since a failed read, and files whose side file was merged and
// goes with their next write. Read on the main thread, written on writers'.
enum class SideState { Held, Merged };
// Guards both the state map and the unreadable path; file work is done outside it, so a slow disk
// does not block the other thread's state lookups.
std::mutex stateMutex;
std::map<std::string, SideState> states;
fs::path unreadableForTesting;

void SetState(const fs::path& file, SideState state) {
    std::lock_guard lock(stateMutex);
    states[file.string()] = state;
}
void ClearState(const fs::path& file) {
    std::lock_guard lock(stateMutex);
    states.erase(file.string());
}

// A record's identity across the two files: everything but the player id,
// which stamping may have changed between them.
std::string Identity(const std::string& record) {
    // Parsing without exceptions lets broken text serve as its own identity. Records
    // {"userId":1,"a":2} and {"userId":7,"a":2} both become {"a":2} and count as one; member order
    // still matters.
    auto json = nlohmann::ordered_json::parse(record, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return record;
    json.erase("userId");
    return json.dump();
}

std::string Joined(const std::vector<std::string>& records) {
    return RecordList::Join(records, [](const std::string& r) -> const std::string& { return r; });
}

const char* StepName(ChannelFile::Step step) {
    switch (step) {
        case ChannelFile::Step::CreateFolder: return "create folder";
        case ChannelFile::Step::Open: return "open";
        case ChannelFile::Step::Write: return "write";
        case ChannelFile::Step::Sync: return "sync";
        case ChannelFile::Step::Rename: return "rename";
        case ChannelFile::Step::SyncFolder: return "sync folder";
        case ChannelFile::Step::None: break;
    }
    return "none";
}

bool Injected(ChannelFile::Step step, std::string& error) {
    // The chosen step is not reset here, so it fails on every attempt until another step or None
    // is set.
    if (injectedFailure.load() != step) return false;
    error = std::string("injected failure at ") + StepName(step);
    return true;
}

// Reads errno, so call it before close or unlink, which may overwrite the value.
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteAll(int fd, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // One call may take only part of the text: with 10 bytes left and 4 written, data moves on
        // by 4 and 6 remain for the next round.
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncFolder(const fs::path& folder, std::string& error) {
    if (Injected(ChannelFile::Step::SyncFolder, error)) return false;
    // The rename is an entry in the folder, so the folder itself needs an fsync for the new name
    // to survive a power cut.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("open folder");
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) error = ErrnoText("sync folder");
    ::close(fd);
    return ok;
}

}  // namespace

// A missing file gives empty text with failed false, so a first launch is not mistaken for a read
// error; callers must check failed, not the text.
std::string ChannelFile::ReadFile(const fs::path& file, bool& failed, std::string& error) {
    failed = false;
    {
        std::lock_guard lock(stateMutex);
        if (!unreadableForTesting.empty() && file == unreadableForTesting) {
            failed = true;
            error = "injected read failure";
            return {};
        }
    }
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) return {};
    // When the status itself could not be read, the open below decides, and its failure reports
    // the status error.
    if (!ec && status.type() != fs::file_type::regular) {
        failed = true;
        error = "not a regular file";
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        failed = true;
        error = ec ? ec.message() : std::strerror(errno);
        return {};
    }
    std::ostringstream text;
    // An empty file sets the fail bit on text, not on in, and so comes back as empty text without
    // a failure.
    text << in.rdbuf();
    if (in.bad()) {
        failed = true;
        error = "read error";
        return {};
    }
    return text.str();
}

std::string ChannelFile::Read(const fs::path& file, bool& failed, std::string& error) {
    using Engine::Debug;
    // Held by this run already: its writer merges the file itself once it
    // reads, so a read in between must not hand the side file over.
    const bool heldBefore = IsHeld(file);
    std::string text = ReadFile(file, failed, error);
    const fs::path side = SidePath(file);
    bool sideFailed = false;
    std::string sideError;
    std::error_code ec;
    if (failed) {
        // Kept untouched for a later try; meanwhile the side file is the channel's.
        SetState(file, SideState::Held);
        // The side file has its own flag and error text, so when it gives nothing either, the
        // caller still sees the main file's failure.
        const std::string sideText = ReadFile(side, sideFailed, sideError);
        RecordList::Parsed parsed = RecordList::Parse(sideText);
        if (sideFailed || parsed.records.empty()) return {};
        if (!parsed.whole) {
            std::string moveError;
            CopyAside(side, moveError);
        }
        Debug::LogWarning("ReadStringFromFile " + file.string() + " " + error +
                          "; the file is kept as it is and read again later; its side file " + side.string() +
                          " holds " + std::to_string(parsed.records.size()) + " records meanwhile");
        // The caller now sees a normal read; that the main file is still unread is known only
        // through IsHeld.
        failed = false;
        error.clear();
        return Joined(parsed.records);
    }
    if (!fs::exists(side, ec)) {
        if (!heldBefore) ClearState(file);
        return text;
    }
    const std::string sideText = ReadFile(side, sideFailed, sideError);
    if (sideFailed) {
        // Left for a later launch; the next write must not remove it.
        if (!heldBefore) ClearState(file);
        Debug::LogWarning("ReadStringFromFile " + side.string() + " " + sideError + "; left for the next launch");
        return text;
    }
    RecordList::Parsed main = RecordList::Parse(text);
    if (!main.whole) {
        // Written over by the next write with what was kept: a copy for the developer.
        std::string copyError;
        const fs::path copy = CopyAside(file, copyError);
        Debug::LogWarning("ReadStringFromFile " + file.string() +
                          " is not a whole JSON array of records; kept the first " +
                          std::to_string(main.records.size()) + " records; " +
                          (copy.empty() ? "could not copy it aside: " + copyError : "a copy is in " + copy.string()));
    }
    std::set<std::string> present;
    // Only the main file's records enter the set. With A, B there and B, C, C in the side file,
    // the result is A, B, C, C and merged is 2.
    for (const std::string& record : main.records) present.insert(Identity(record));
    std::size_t merged = 0;
    for (std::string& record : RecordList::Parse(sideText).records) {
        if (present.contains(Identity(record))) continue;
        main.records.push_back(std::move(record));
        ++merged;
    }
    // The side file stays on disk until the merged text is written. If the run ends before that,
    // the next read merges again, and the identity check keeps records from doubling.
    if (!heldBefore) SetState(file, SideState::Merged);
    Debug::Log("ServerAnalytics: merged " + std::to_string(merged) + " records of " + side.string() + " into " +
               file.string());
    return Joined(main.records);
}

// On a failure up to the rename the old file is untouched. The temporary name is fixed, so writes
// to the same file must not overlap. False can also mean that only the folder sync failed, with
// the new content already in place.
bool ChannelFile::Write(const fs::path& file, const std::string& content, std::string& error) {
    const fs::path folder = file.parent_path();
    std::error_code ec;
    if (Injected(Step::CreateFolder, error)) return false;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "create folder: " + ec.message();
        return false;
    }
    const fs::path temp = fs::path(file.string() + ".tmp");
    auto fail = [&](std::string why) {
        error = std::move(why);
        ::unlink(temp.c_str());
        return false;
    };
    if (Injected(Step::Open, error)) return false;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(ErrnoText("open"));
    std::string why;
    // An empty why means no failure was injected, so the real write runs; the errno text is taken
    // before close can change it.
    if (Injected(Step::Write, why) || (why.empty() && !WriteAll(fd, content))) {
        if (why.empty()) why = ErrnoText("write");
        ::close(fd);
        return fail(why);
    }
    // The data must reach the disk before the rename, or a power cut could leave the new name on
    // incomplete content.
    if (Injected(Step::Sync, why) || (why.empty() && ::fsync(fd) != 0)) {
        if (why.empty()) why = ErrnoText("sync");
        ::close(fd);
        return fail(why);
    }
    if (::close(fd) != 0) return fail(ErrnoText("close"));
    if (Injected(Step::Rename, why)) return fail(why);
    // Both names are in the same folder, so the rename swaps the file in one step and a reader
    // finds either the old or the new one.
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail(ErrnoText("rename"));
    // The new file is in place; a folder that is not synced yet may still
    // show the old one after a power cut, which is whole too.
    return SyncFolder(folder, error);
}

fs::path ChannelFile::MoveAside(const fs::path& file, std::string& error) {
    std::error_code ec;
    auto copy = [&](int n) { return fs::path(file.string() + ".corrupt-" + std::to_string(n)); };
    fs::remove(copy(MAX_CORRUPT_COPIES), ec);
    // Goes from the highest number down so that no copy lands on one still needed. With a maximum
    // of 3, copy 3 is removed, 2 becomes 3, 1 becomes 2, and the file takes 1.
    for (int n = MAX_CORRUPT_COPIES - 1; n >= 1; --n) {
        if (fs::exists(copy(n), ec)) fs::rename(copy(n), copy(n + 1), ec);
    }
    fs::rename(file, copy(1), ec);
    // Each call sets ec anew, so only the last rename decides; trouble shifting older copies is
    // not reported.
    if (ec) {
        error = ec.message();
        return {};
    }
    return copy(1);
}

// Unlike MoveAside, leaves the original in place, so the channel's file never goes missing between
// the copy and the next write.
fs::path ChannelFile::CopyAside(const fs::path& file, std::string& error) {
    std::error_code ec;
    auto copy = [&](int n) { return fs::path(file.string() + ".corrupt-" + std::to_string(n)); };
    fs::remove(copy(MAX_CORRUPT_COPIES), ec);
    for (int n = MAX_CORRUPT_COPIES - 1; n >= 1; --n) {
        if (fs::exists(copy(n), ec)) fs::rename(copy(n), copy(n + 1), ec);
    }
    // Overwriting covers the case where copy 1 could not be shifted and is still there.
    fs::copy_file(file, copy(1), fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    return copy(1);
}

fs::path ChannelFile::SidePath(const fs::path& file) { return fs::path(file.string() + ".side"); }

bool ChannelFile::IsHeld(const fs::path& file) {
    std::lock_guard lock(stateMutex);
    const auto it = states.find(file.string());
    return it != states.end() && it->second == SideState::Held;
}

// Ends the hold and lets the next DropMergedSide delete the side file, so the caller must already
// have its records.
void ChannelFile::Release(const fs::path& file) { SetState(file, SideState::Merged); }

void ChannelFile::Forget(const fs::path& file) { ClearState(file); }

void ChannelFile::DropMergedSide(const fs::path& file) {
    {
        std::lock_guard lock(stateMutex);
        const auto it = states.find(file.string());
        if (it == states.end() || it->second != SideState::Merged) return;
        // The entry goes first, so a second call does nothing. If the removal then fails, the side
        // file stays and a later read filters its records by identity.
        states.erase(it);
    }
    std::error_code ec;
    fs::remove(SidePath(file), ec);
}

// Must not run during a write, whose temporary file it would delete. The prefix also matches the
// side file's temporary: for "GDgol.gol" both "GDgol.gol.tmp" and "GDgol.gol.side.tmp" go.
void ChannelFile::RemoveStaleTemporaries(const fs::path& file) {
    const std::string prefix = file.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        // Kept apart from ec, so one file that cannot be removed does not end the loop.
        std::error_code removeError;
        if (fs::remove(it->path(), removeError))
            Engine::Debug::Log("ServerAnalytics: removed " + it->path().string() + ", left by a write cut short");
    }
}

void ChannelFile::FailAtForTesting(Step step) { injectedFailure.store(step); }

void ChannelFile::FailReadsForTesting(const fs::path& file) {
    std::lock_guard lock(stateMutex);
    // An empty path makes reads work normally again.
    unreadableForTesting = file;
}

}  // namespace Analytics
