#pragma once
#include <string>

namespace Engine {

/// Device facts, read once from the operating system.
class SystemInfo {
public:
    static std::string DeviceModel();
    static std::string DeviceName();
    /// Stable for this machine and data folder (kept in the data folder).
    static std::string DeviceUniqueIdentifier();
    static std::string OperatingSystem();
    static int ProcessorCount();
    static int SystemMemorySize();  // MB
};

}  // namespace Engine
