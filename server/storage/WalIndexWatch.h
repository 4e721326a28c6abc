#pragma once
#include <array>
#include <filesystem>
#include <memory>

namespace GameServer {

/// Reads the header of a SQLite database's WAL index (the "-shm" file every
/// connection to a WAL database maps), which every commit rewrites: comparing
/// two reads tells whether anyone committed in between, with no lock, no
/// transaction and no system call but one fstat. The header's layout is part
/// of SQLite's documented WAL format (two copies of 48 bytes at the start,
/// written second copy first; a reader seeing them differ caught a commit in
/// the middle).
class WalIndexWatch {
public:
    using Header = std::array<unsigned char, 48>;

    /// Maps `<database>-shm` read-only; null when there is none to map.
    static std::unique_ptr<WalIndexWatch> Open(const std::filesystem::path& database);
    ~WalIndexWatch();
    WalIndexWatch(const WalIndexWatch&) = delete;
    WalIndexWatch& operator=(const WalIndexWatch&) = delete;

    /// False once the mapped file is no longer the database's (it was
    /// removed): its header then says nothing about later commits.
    bool Usable() const;
    /// Copies the current header; false when the two copies differ (a commit
    /// is being written) or the index is not initialised.
    bool Read(Header& out) const;

private:
    WalIndexWatch(int fd, const unsigned char* map) : fd(fd), map(map) {}
    int fd;
    const unsigned char* map;
};

}  // namespace GameServer
