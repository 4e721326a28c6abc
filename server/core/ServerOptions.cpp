/*
 * Finds the default data folder from the environment and checks listener addresses given as text.
 */
#include "server/core/ServerOptions.h"

#include <cstdlib>

namespace GameServer {

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "gameserver";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "gameserver";
    return std::filesystem::path("gameserver-data");
}

std::optional<HostPort> ParseHostPort(const std::string& text) {
    // The last colon splits off the port, so the colons inside "[::1]:8080" stay with the address.
    const std::size_t colon = text.rfind(':');
    // Refuses a missing address or port, and more than five characters after the colon, which also
    // keeps the sum below from overflowing an int.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() - colon > 6)
        return std::nullopt;
    HostPort parsed;
    parsed.address = text.substr(0, colon);
    if (parsed.address.front() == '[') {
        // "[]" is refused as empty; "[::1]" is stored as "::1", without brackets.
        if (parsed.address.size() < 3 || parsed.address.back() != ']') return std::nullopt;
        parsed.address = parsed.address.substr(1, parsed.address.size() - 2);
    } else if (parsed.address.find(':') != std::string::npos) {
        return std::nullopt;  // an IPv6 address needs its brackets
    }
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        parsed.port = parsed.port * 10 + (text[i] - '0');
    }
    // Five digits can still reach 99999, hence this last check.
    if (parsed.port > 65535) return std::nullopt;
    return parsed;
}

bool IsLoopbackAddress(const std::string& address) {
    return address == "localhost" || address == "::1" || address.starts_with("127.");
}

}  // namespace GameServer
