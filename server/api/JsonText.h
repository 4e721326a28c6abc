#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace GameServer {

/// Appends JSON text straight to a string, byte for byte as nlohmann::json's
/// compact dump() writes the same values, without building a tree.
class JsonText {
public:
    /// A quoted, escaped string. Text with non-ASCII bytes goes through
    /// nlohmann itself, so its UTF-8 checks and errors stay exactly the same.
    static void AppendString(std::string& out, std::string_view text);
    static void AppendInt(std::string& out, std::int64_t value);
};

}  // namespace GameServer
