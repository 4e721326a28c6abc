#pragma once
#include <filesystem>
#include <string>

struct sqlite3_vfs;

namespace Engine::Testing {

/// A SQLite file system, made the default while alive, that wraps the real one
/// and fails on request for files under one folder: as if they had no rights
/// (CI runs as root, where mode 000 stops nothing), as if the folder were
/// read-only (no journal or log can be created), or as if the disk were full.
class FaultyDisk {
public:
    explicit FaultyDisk(std::filesystem::path folder);
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    /// Every open fails (a file nobody but its owner may read).
    bool noRights = false;
    /// New files cannot be created and existing ones open for reading only
    /// (a read-only folder of read-only files).
    bool readOnlyFolder = false;
    /// Every write fails with SQLITE_FULL.
    bool diskFull = false;

    bool Covers(const char* path) const;
    static FaultyDisk* Current();

private:
    std::string prefix;
    sqlite3_vfs* original = nullptr;
};

}  // namespace Engine::Testing
