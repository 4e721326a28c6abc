#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

/// The operator's values as they arrive (a config file, the backend's answer,
/// the stored active values): a JSON object of key to text. Flags and numbers
/// are taken as their JSON text; members of other kinds are skipped with a
/// warning. A payload over MAX_BYTES, nested too deep or not an object is
/// refused with a warning naming `origin`.
class RemoteConfigPayload {
public:
    using Values = std::map<std::string, std::string>;
    /// A handful of switches needs a few hundred bytes; anything near this is not ours.
    static constexpr std::size_t MAX_BYTES = 1024 * 1024;

    static std::optional<Values> Parse(std::string_view text, const std::string& origin);
};

}  // namespace Platform
