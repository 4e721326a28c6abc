/*
 * Reads, replaces and sets aside a channel's file on disk. Write puts the text into a temporary
 * sibling, syncs and closes it, renames it over the target and finally syncs the folder; that
 * order is what keeps a partly written file from appearing under the real name. Each step first
 * asks Injected whether a test wants it to fail. Results come back as return values and error
 * texts, and filesystem calls that could throw are given an error_code in most places.
 */
#include "analytics/serverlog/ChannelFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Analytics {
namespace fs = std::filesystem;
namespace {

// Atomic because a test sets it on its own thread while writes on worker threads read it.
std::atomic<ChannelFile::Step> injectedFailure{ChannelFile::Step::None};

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
    if (injectedFailure.load() != step) return false;
    error = std::string("injected failure at ") + StepName(step);
    return true;
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteAll(int fd, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // write may take only part of the data, so the loop moves on by what was taken: 10 bytes
        // with 4 accepted leaves 6. A call interrupted by a signal is simply repeated.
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
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("open folder");
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    // The text is made before close, which could change errno.
    if (!ok) error = ErrnoText("sync folder");
    ::close(fd);
    return ok;
}

}  // namespace

std::string ChannelFile::Read(const fs::path& file, bool& failed, std::string& error) {
    failed = false;
    std::error_code ec;
    const auto status = fs::status(file, ec);
    // Tested before `ec`, since a missing file may set `ec` as well and still counts as no
    // failure.
    if (status.type() == fs::file_type::not_found) return {};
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
    text << in.rdbuf();
    if (in.bad()) {
        failed = true;
        error = "read error";
        return {};
    }
    return text.str();
}

bool ChannelFile::Write(const fs::path& file, const std::string& content, std::string& error) {
    const fs::path folder = file.parent_path();
    std::error_code ec;
    if (Injected(Step::CreateFolder, error)) return false;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "create folder: " + ec.message();
        return false;
    }
    // A sibling lies in the same folder, so the rename stays within one file system and replaces
    // the target in one step.
    const fs::path temp = fs::path(file.string() + ".tmp");
    // The reason arrives as finished text, so the unlink cannot disturb the errno it was made
    // from.
    auto fail = [&](std::string why) {
        error = std::move(why);
        ::unlink(temp.c_str());
        return false;
    };
    if (Injected(Step::Open, error)) return false;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(ErrnoText("open"));
    std::string why;
    // `why` is filled only by an injected failure, so an empty one inside the branch means the
    // real call failed and errno holds the reason.
    if (Injected(Step::Write, why) || (why.empty() && !WriteAll(fd, content))) {
        if (why.empty()) why = ErrnoText("write");
        ::close(fd);
        return fail(why);
    }
    // Must precede the rename; otherwise a power cut could leave the new name on data that never
    // reached the disk.
    if (Injected(Step::Sync, why) || (why.empty() && ::fsync(fd) != 0)) {
        if (why.empty()) why = ErrnoText("sync");
        ::close(fd);
        return fail(why);
    }
    // close can report a late write error, so its result counts too. The descriptor is not closed
    // a second time.
    if (::close(fd) != 0) return fail(ErrnoText("close"));
    if (Injected(Step::Rename, why)) return fail(why);
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail(ErrnoText("rename"));
    // The new file is in place; a folder that is not synced yet may still
    // show the old one after a power cut, which is whole too.
    return SyncFolder(folder, error);
}

fs::path ChannelFile::MoveAside(const fs::path& file, std::string& error) {
    std::error_code ec;
    auto copy = [&](int n) { return fs::path(file.string() + ".corrupt-" + std::to_string(n)); };
    // With a limit of 3, copy 3 is deleted, 2 becomes 3, 1 becomes 2 and the bad file becomes 1.
    // Going from the highest number down keeps a copy from overwriting one not yet moved.
    fs::remove(copy(MAX_CORRUPT_COPIES), ec);
    for (int n = MAX_CORRUPT_COPIES - 1; n >= 1; --n) {
        if (fs::exists(copy(n), ec)) fs::rename(copy(n), copy(n + 1), ec);
    }
    fs::rename(file, copy(1), ec);
    // Reflects only the last rename, which resets `ec`; trouble while shifting older copies does
    // not stop the move.
    if (ec) {
        error = ec.message();
        return {};
    }
    return copy(1);
}

void ChannelFile::FailAtForTesting(Step step) { injectedFailure.store(step); }

}  // namespace Analytics
