/*
 * Reads device facts through POSIX calls and Linux system files, asking again on each call and
 * giving a plain fallback when the system has no answer. The device identifier is the exception:
 * it is made once at random and then read back from the data folder, so Application's data path
 * must be set before it is first asked for.
 */
#include "engine/app/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "engine/app/Application.h"
#include "engine/log/Debug.h"

namespace Engine {
namespace {

std::string ReadFirstLine(const char* path) {
    // A file that cannot be opened gives an empty line, which the caller treats as unknown.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::string SystemInfo::DeviceModel() {
    std::string model = ReadFirstLine("/sys/devices/virtual/dmi/id/product_name");
    return model.empty() ? "PC" : model;
}

std::string SystemInfo::DeviceName() {
    // Zero-filled, with one byte held back, so the name stays terminated even if it is cut short.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !*host) return "localhost";
    return host;
}

std::string SystemInfo::DeviceUniqueIdentifier() {
    // Kept in the data folder so it is stable across runs but never shared
    // between installs (the machine id alone would identify the user everywhere).
    const auto file = Application::PersistentDataPath() / "device_id";
    std::string id = [&] {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line;
    }();
    // A whole identifier is four groups of 8 hex digits. A missing, empty or cut-off file fails
    // this test and gets a new one.
    if (id.size() == 32) return id;
    std::random_device rd;
    std::ostringstream out;
    for (int i = 0; i < 4; ++i) {
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08x", rd());
        out << buf;
    }
    id = out.str();
    std::error_code ec;
    // With an error code passed in, a folder that cannot be created does not throw.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream(file) << id << "\n";
    return id;
}

std::string SystemInfo::OperatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release;
}

int SystemInfo::ProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    // The standard library returns 0 when the count is unknown.
    return n ? static_cast<int>(n) : 1;
}

int SystemInfo::SystemMemorySize() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    // Multiplied as long long because the byte count can exceed 32 bits: 4194304 pages of 4096
    // bytes give 16384 MB.
    return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}

}  // namespace Engine
