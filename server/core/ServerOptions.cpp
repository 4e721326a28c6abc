#include "server/core/ServerOptions.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/core/JsonBody.h"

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

namespace {

template <typename T>
void Read(const nlohmann::json& object, const char* key, T& target) {
    auto it = object.find(key);
    if (it == object.end()) return;
    try {
        target = it->get<T>();
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error(std::string("config: \"") + key + "\" has the wrong type");
    }
}

}  // namespace

void LoadConfigFile(const std::filesystem::path& file, ServerOptions& options) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read config file " + file.string());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = ParseJsonBody(text);
    if (!parsed.value || !parsed.value->is_object())
        throw std::runtime_error("config file " + file.string() + " is not a JSON object (" + parsed.error + ")");
    const auto& config = *parsed.value;
    Read(config, "listen", options.listen);
    Read(config, "port", options.port);
    std::string path;
    if (config.contains("portFile")) {
        Read(config, "portFile", path);
        options.portFile = path;
    }
    Read(config, "storage", options.storage);
    Read(config, "redis", options.redis);
    Read(config, "maxBody", options.maxBody);
    Read(config, "threads", options.threads);
    Read(config, "logLevel", options.logLevel);
    if (config.contains("auth")) {
        std::string auth;
        Read(config, "auth", auth);
        if (auth != "required" && auth != "optional") throw std::runtime_error("config: \"auth\" is required|optional");
        options.authRequired = auth == "required";
    }
    if (config.contains("dataDir")) {
        Read(config, "dataDir", path);
        options.dataDir = path;
    }
    if (config.contains("secretKeyFile")) {
        Read(config, "secretKeyFile", path);
        options.secretKeyFile = path;
    }
    Read(config, "providerVerifier", options.providerVerifier);
    Read(config, "trustedProxies", options.trustedProxies);
    Read(config, "rateRegister", options.rateRegister);
    Read(config, "ratePlayer", options.ratePlayer);
    Read(config, "defaultGame", options.defaultGame);
    Read(config, "accessLog", options.accessLog);
    if (config.contains("webRoot")) {
        Read(config, "webRoot", path);
        options.webRoot = path;
    }
    Read(config, "corsOrigins", options.corsOrigins);
    if (auto games = config.find("games"); games != config.end()) {
        if (!games->is_array()) throw std::runtime_error("config: \"games\" must be an array");
        for (const auto& entry : *games) {
            if (!entry.is_object()) throw std::runtime_error("config: each game must be an object");
            GameOptions game;
            Read(entry, "packageId", game.packageId);
            if (game.packageId.empty()) throw std::runtime_error("config: a game has no \"packageId\"");
            if (auto boards = entry.find("boards"); boards != entry.end()) {
                if (!boards->is_array()) throw std::runtime_error("config: \"boards\" must be an array");
                for (const auto& b : *boards) {
                    BoardOptions board;
                    if (b.is_number_integer()) {
                        board.number = b.get<std::int32_t>();
                    } else if (b.is_object()) {
                        Read(b, "number", board.number);
                        Read(b, "periodSeconds", board.periodSeconds);
                        Read(b, "periodAnchor", board.periodAnchor);
                        if (board.periodSeconds <= 0) throw std::runtime_error("config: \"periodSeconds\" must be > 0");
                    } else {
                        throw std::runtime_error("config: a board is a number or an object");
                    }
                    game.boards.push_back(board);
                }
            }
            Read(entry, "remoteConfig", game.remoteConfig);
            options.games.push_back(std::move(game));
        }
    }
}

}  // namespace GameServer
