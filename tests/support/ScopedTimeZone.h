#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace SdkTest {

/// Switches the process's local zone (TZ + tzset) for a scope. Not
/// thread-safe: use only while no other thread reads the zone.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous = old;
        Set(zone);
    }
    ~ScopedTimeZone() {
        if (previous) {
            ::setenv("TZ", previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    /// Moves to another zone within the same scope (the device changed zone).
    static void Set(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    std::optional<std::string> previous;
};

}  // namespace SdkTest
