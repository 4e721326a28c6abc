/*
 * Puts a SQLite file system in front of the default one and turns chosen calls into failures. The
 * constructor registers it as the default, so databases opened from then on go through Open, which
 * pairs each real file with a small wrapper and notes whether it lies under the folder. Open,
 * Write and Delete look at the flags of the live FaultyDisk at each call, so a test can switch a
 * fault on or off while a database is open; the other functions just forward. The state is
 * file-wide, so only one FaultyDisk may exist at a time.
 */
#include "tests/engine/settings/FaultyDisk.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace Engine::Testing {
namespace {

// Not owned. Null while no FaultyDisk lives, and then the wrappers forward everything.
FaultyDisk* current = nullptr;
// Keeps its value after the destructor, so a file still open through the wrapper can reach the
// real functions.
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultyVfs{};

// Our file in front of the real one, which sits right behind it in the same block.
struct FaultyFile {
    // Must stay the first member: SQLite passes a pointer to the start of the block, and AsFaulty
    // casts it straight to FaultyFile.
    sqlite3_file base;
    // Settled once in Open, because the later calls get no path to compare.
    bool watched;
    // One FaultyFile past this is the first byte behind the wrapper, where the constructor's
    // szOsFile has reserved room for the real file.
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultyFile* AsFaulty(sqlite3_file* file) { return reinterpret_cast<FaultyFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return AsFaulty(file)->Real(); }

// A null method table means the real file was never opened, so there is nothing to close.
int Close(sqlite3_file* f) { return Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK; }
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    // Fails before the real write, so the bytes on disk stay as they were. Journals and logs under
    // the folder are watched files too and fail alike.
    if (AsFaulty(f)->watched && current && current->diskFull) return SQLITE_FULL;
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
// The shared memory calls are forwarded because write-ahead logging needs them.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// Version 3 tells SQLite that the shared memory and the Fetch and Unfetch entries are present. The
// real file's table must have them as well, since the forwarders call them without a check.
const sqlite3_io_methods IO_METHODS = {3,
                                       Close,
                                       Read,
                                       Write,
                                       Truncate,
                                       Sync,
                                       FileSize,
                                       Lock,
                                       Unlock,
                                       CheckReservedLock,
                                       FileControl,
                                       SectorSize,
                                       DeviceCharacteristics,
                                       ShmMap,
                                       ShmLock,
                                       ShmBarrier,
                                       ShmUnmap,
                                       Fetch,
                                       Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* faulty = AsFaulty(file);
    // Comes before any return: SQLite calls xClose after a failed open if this pointer is set, and
    // the block may hold leftover bytes.
    faulty->base.pMethods = nullptr;
    // SQLite passes a null name for temporary files, which are therefore never watched.
    faulty->watched = current && name && current->Covers(name);
    if (faulty->watched) {
        if (current->noRights) return SQLITE_CANTOPEN;
        struct stat info {};
        if (current->readOnlyFolder) {
            // A missing file would have to be created, which a read-only folder does not allow.
            if (stat(name, &info) != 0) return SQLITE_CANTOPEN;
            // As the real one does for a file it may not write: open it for reading.
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
    }
    // outFlags goes to the real open along with the changed flags, so SQLite can learn that it got
    // a read-only file.
    const int rc = realVfs->xOpen(realVfs, name, faulty->Real(), flags, outFlags);
    // Follows the real file's table and not rc, so that SQLite calls Close exactly when the real
    // file needs it.
    if (faulty->Real()->pMethods) faulty->base.pMethods = &IO_METHODS;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    // Removing a file changes its folder, so the read-only fault covers this as well.
    if (current && current->readOnlyFolder && current->Covers(name)) return SQLITE_IOERR_DELETE;
    return realVfs->xDelete(realVfs, name, syncDir);
}
// Answers from the real disk even while a fault is on. Like the other forwarders it hands over
// realVfs and not its own first argument, as the real functions expect their own object.
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return realVfs->xAccess(realVfs, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return realVfs->xFullPathname(realVfs, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return realVfs->xDlOpen(realVfs, name); }
void DlError(sqlite3_vfs*, int size, char* out) { realVfs->xDlError(realVfs, size, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return realVfs->xDlSym(realVfs, handle, symbol); }
void DlClose(sqlite3_vfs*, void* handle) { realVfs->xDlClose(realVfs, handle); }
int Randomness(sqlite3_vfs*, int size, char* out) { return realVfs->xRandomness(realVfs, size, out); }
int Sleep(sqlite3_vfs*, int micros) { return realVfs->xSleep(realVfs, micros); }
int CurrentTime(sqlite3_vfs*, double* out) { return realVfs->xCurrentTime(realVfs, out); }
int GetLastError(sqlite3_vfs*, int size, char* out) { return realVfs->xGetLastError(realVfs, size, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return realVfs->xCurrentTimeInt64(realVfs, out); }

}  // namespace

FaultyDisk::FaultyDisk(std::filesystem::path folder) : prefix(folder.string()) {
    // Null asks for the default, so this must run before the new one is registered.
    original = sqlite3_vfs_find(nullptr);
    realVfs = original;
    faultyVfs = sqlite3_vfs{};
    // Version 2 adds xCurrentTimeInt64. The system call hooks of version 3 are not offered.
    faultyVfs.iVersion = 2;
    // SQLite allocates this many bytes for each file. With a wrapper of 16 bytes and a real file
    // of 120, the block has 136 and Real() points at byte 16.
    faultyVfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + original->szOsFile;
    faultyVfs.mxPathname = original->mxPathname;
    faultyVfs.zName = "faulty-disk";
    faultyVfs.xOpen = Open;
    faultyVfs.xDelete = Delete;
    faultyVfs.xAccess = Access;
    faultyVfs.xFullPathname = FullPathname;
    faultyVfs.xDlOpen = DlOpen;
    faultyVfs.xDlError = DlError;
    faultyVfs.xDlSym = DlSym;
    faultyVfs.xDlClose = DlClose;
    faultyVfs.xRandomness = Randomness;
    faultyVfs.xSleep = Sleep;
    faultyVfs.xCurrentTime = CurrentTime;
    faultyVfs.xGetLastError = GetLastError;
    faultyVfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // Set before registering, so the first open through the new default already sees the flags.
    current = this;
    sqlite3_vfs_register(&faultyVfs, 1);
}

FaultyDisk::~FaultyDisk() {
    // The original was never unregistered; registering it again with 1 only makes it the default
    // once more.
    sqlite3_vfs_unregister(&faultyVfs);
    sqlite3_vfs_register(original, 1);
    current = nullptr;
}

// A plain prefix match, so the -wal and -journal files beside a database are covered too. The
// folder must be spelled as in the full paths SQLite passes, and path must not be null.
bool FaultyDisk::Covers(const char* path) const { return std::string(path).starts_with(prefix); }

FaultyDisk* FaultyDisk::Current() { return current; }

}  // namespace Engine::Testing
