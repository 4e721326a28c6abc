// The stored-settings file as a damaged phone leaves it: the input is a
// database file and its log (the first 4 bytes give the file's length, the
// rest after it is the log), opened and read through SettingsStore as at a
// launch, which checks it, salvages its rows, moves it aside and writes a
// fresh store. The page-by-page salvage also reads the bytes directly.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/settings/SettingsSalvage.h"
#include "engine/settings/SettingsStore.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

fs::path& Folder() {
    static fs::path folder = fs::temp_directory_path() / ("fuzz-settings-" + std::to_string(::getpid()));
    return folder;
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSupport::QuietLog();
    // Every run creates, syncs and moves files: in memory a sync costs nothing,
    // so the run tries inputs instead of waiting for the disk. The store's
    // private copies go to the temporary folder, hence TMPDIR too.
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) ::setenv("TMPDIR", "/dev/shm", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = FuzzSupport::Text(data, size);
    std::size_t split = input.size();
    if (input.size() >= 4) {
        const std::size_t stated =
            (std::size_t{data[0]} << 24) | (std::size_t{data[1]} << 16) | (std::size_t{data[2]} << 8) | data[3];
        split = 4 + std::min(stated, input.size() - 4);
    }
    const std::string database(input.substr(input.size() >= 4 ? 4 : 0, split - (input.size() >= 4 ? 4 : 0)));
    const std::string log(input.substr(split));

    // The page-by-page reading on its own, on the raw bytes.
    (void)Engine::SettingsSalvage::ScanPages(database, log);

    std::error_code ec;
    fs::remove_all(Folder(), ec);
    fs::create_directories(Folder(), ec);
    const fs::path file = Folder() / "settings.sqlite";
    WriteBytes(file, database);
    if (!log.empty()) {
        fs::path wal = file;
        wal += "-wal";
        WriteBytes(wal, log);
    }
    {
        Engine::SettingsStore store(file);
        for (const auto& [key, value] : store.All()) (void)key, (void)value;
        store.Set("fuzz.probe", 1);
        // A value just set reads back, whatever became of the file.
        if (store.Get("fuzz.probe") != Engine::SettingValue(1)) __builtin_trap();
    }
    // The store left behind opens again (as the next launch would).
    Engine::SettingsStore again(file);
    (void)again.All().size();
    return 0;
}
