#pragma once
#include <cstdint>
#include <string>
#include <variant>

namespace Platform {

/// An in-app default as the game hands it over: a flag, an integer, a number
/// or a text. The service keeps every value as text.
using RemoteConfigDefault = std::variant<bool, std::int64_t, double, std::string>;

/// Where a value read from the remote-config service came from.
enum class RemoteConfigSource { Static, Default, Remote };

/// One remote-config value: its text and typed readings of it.
///   AsBool:   "1", "true", "t", "yes", "y", "on" (any case) are true, all else false
///   AsLong:   the text as a signed 64-bit decimal integer, else 0
///   AsDouble: the text as a finite decimal number, else 0.0 (also for nan, inf)
/// A key the service does not know is a Static value with empty text.
class RemoteConfigValue {
public:
    RemoteConfigValue() = default;
    RemoteConfigValue(std::string text, RemoteConfigSource source);

    /// The text form a default is kept as ("true"/"false", decimal digits,
    /// the shortest text that reads back as the same number, the text itself).
    static std::string ToText(const RemoteConfigDefault& value);
    static RemoteConfigValue FromDefault(const RemoteConfigDefault& value);

    bool AsBool() const;
    std::int64_t AsLong() const;
    double AsDouble() const;
    const std::string& AsString() const { return text; }
    RemoteConfigSource Source() const { return source; }

private:
    std::string text;
    RemoteConfigSource source = RemoteConfigSource::Static;
};

}  // namespace Platform
