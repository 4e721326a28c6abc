/*
 * Maps the two header copies at the start of a SQLite "-shm" file and copies them out on request.
 * Open hands over an object only when the descriptor and the mapping both succeeded, and that
 * object owns both until it is destroyed. Usable asks about the file behind the descriptor, while
 * Read looks only at the mapped memory.
 */
#include "server/storage/WalIndexWatch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace GameServer {
namespace {

constexpr std::size_t MAPPED_BYTES = 2 * sizeof(WalIndexWatch::Header);
constexpr std::size_t IS_INIT_OFFSET = 12;  // iVersion, unused, iChange, then isInit

void CopyVolatile(const unsigned char* from, WalIndexWatch::Header& to) {
    // Another process writes this memory: read every byte, every time.
    const volatile unsigned char* source = from;
    for (std::size_t i = 0; i < to.size(); ++i) to[i] = source[i];
}

}  // namespace

std::unique_ptr<WalIndexWatch> WalIndexWatch::Open(const std::filesystem::path& database) {
    std::string path = database.string() + "-shm";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Touching a mapped page that lies wholly past the end of the file raises SIGBUS, so a file
    // shorter than both copies is turned down before mapping.
    if (::fstat(fd, &info) != 0 || static_cast<std::size_t>(info.st_size) < MAPPED_BYTES) {
        ::close(fd);
        return nullptr;
    }
    void* map = ::mmap(nullptr, MAPPED_BYTES, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<WalIndexWatch>(new WalIndexWatch(fd, static_cast<const unsigned char*>(map)));
}

WalIndexWatch::~WalIndexWatch() {
    ::munmap(const_cast<unsigned char*>(map), MAPPED_BYTES);
    ::close(fd);
}

bool WalIndexWatch::Usable() const {
    struct stat info {};
    // The open descriptor keeps a deleted file alive; its link count of 0 is what shows the
    // removal.
    return ::fstat(fd, &info) == 0 && info.st_nlink > 0 && static_cast<std::size_t>(info.st_size) >= MAPPED_BYTES;
}

bool WalIndexWatch::Read(Header& out) const {
    // The order SQLite's own readers use: first copy, barrier, second copy.
    Header second;
    CopyVolatile(map, out);
    // Keeps the loads of the first copy ahead of those of the second.
    std::atomic_thread_fence(std::memory_order_acquire);
    CopyVolatile(map + sizeof(Header), second);
    // On false, `out` has already been overwritten, so the caller must not keep it as the last
    // good header.
    return out == second && out[IS_INIT_OFFSET] != 0;
}

}  // namespace GameServer
