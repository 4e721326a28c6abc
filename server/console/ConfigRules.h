#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace GameServer {

/// What the console accepts as a remote-configuration entry: a key of
/// letters, digits and . _ - (1 to MAX_KEY_BYTES), and a value of valid UTF-8
/// without control characters, up to MAX_VALUE_BYTES. The SDK reads values
/// as text and parses them itself, so anything printable may be a value.
class ConfigRules {
public:
    static constexpr std::size_t MAX_KEY_BYTES = 128;
    static constexpr std::size_t MAX_VALUE_BYTES = 4096;

    /// Nullopt when valid, else why not.
    static std::optional<std::string> KeyProblem(std::string_view key);
    static std::optional<std::string> ValueProblem(std::string_view value);
};

}  // namespace GameServer
