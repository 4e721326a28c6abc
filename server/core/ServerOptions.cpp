#include "server/core/ServerOptions.h"

#include <cstdlib>

namespace GameServer {

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "gameserver";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "gameserver";
    return std::filesystem::path("gameserver-data");
}

bool IsLoopbackAddress(const std::string& address) {
    return address == "localhost" || address == "::1" || address.starts_with("127.");
}

}  // namespace GameServer
