#include "server/api/GameServerApp.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "server/api/ApiError.h"
#include "server/api/BindingApi.h"
#include "server/api/EventLogApi.h"
#include "server/api/PlayerApi.h"
#include "server/api/PrivacyApi.h"
#include "server/auth/FakeProviderVerifier.h"
#include "server/core/Crypto.h"
#include "server/core/JsonBody.h"
#include "server/rank/RankIndexFactory.h"
#include "server/storage/StorageFactory.h"

namespace GameServer {
namespace {

// How often a server removes event records past the retention (each server
// tries; the storage lets one at a time go ahead).
constexpr std::chrono::seconds RETENTION_INTERVAL{3600};

HttpResponse JsonAnswer(int status, const nlohmann::json& body) {
    HttpResponse response;
    response.status = status;
    response.body = body.dump();
    return response;
}

HttpResponse ErrorAnswer(int status, const std::string& message) {
    return JsonAnswer(status, nlohmann::json{{"error", message}});
}

std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 1;
    if (path.empty() || path[0] != '/') return parts;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<std::int32_t> BoardNumber(const std::string& text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::string GameServerApp::LoadOrCreateSecretKey(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
        if (key.size() < 32)
            throw std::runtime_error("secret key file " + file.string() + " is shorter than 32 characters");
        return key;
    }
    if (std::filesystem::exists(file)) throw std::runtime_error("cannot read secret key file " + file.string());
    std::string key = Crypto::RandomHex(32);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::string temp = file.string() + ".new";
    {
        mode_t old = umask(077);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        umask(old);
        out << key << "\n";
        if (!out.flush()) throw std::runtime_error("cannot write secret key file " + file.string());
    }
    std::filesystem::rename(temp, file);
    spdlog::info("created a new secret key in {}", file.string());
    return key;
}

GameServerApp::GameServerApp(ServerOptions opts)
    : options(std::move(opts)),
      clock(options.fixedTime),
      registerLimiter(options.rateRegister),
      playerLimiter(options.ratePlayer) {
    if (options.dataDir.empty()) options.dataDir = DefaultDataDir();
    storage = OpenStorage(options.storage, options.dataDir);
    storage->Migrate();
    rank = OpenRankIndex(options.redis);
    secretKey =
        LoadOrCreateSecretKey(options.secretKeyFile.empty() ? options.dataDir / "server.key" : options.secretKeyFile);
    if (options.providerVerifier == "fake") {
        if (!IsLoopbackAddress(options.listen))
            throw std::runtime_error("--provider-verifier fake is accepted only on a loopback listener");
        spdlog::warn("provider verifier: fake (tests only: any token \"{}<authId>\" is taken as genuine)",
                     FakeProviderVerifier::TOKEN_PREFIX);
        verifier = std::make_unique<FakeProviderVerifier>();
    } else if (!options.providerVerifier.empty() && options.providerVerifier != "none") {
        throw std::runtime_error("unknown provider verifier \"" + options.providerVerifier + "\"");
    }
    eventLog = std::make_unique<EventLogWriter>(*storage);
    // Authenticated fetches read secrets, boards, names and entries from memory.
    stamp = std::make_unique<RequestStamp>(*storage);
    secrets = std::make_unique<PlayerSecretCache>(*storage, *stamp);
    erasure = std::make_unique<PlayerErasure>(
        *storage, options.deletionJournal.empty() ? options.dataDir / "deletions.jsonl" : options.deletionJournal);
    context.reset(new ServerContext{*storage, *storage, *secrets, options, metrics, clock, secretKey, verifier.get(),
                                    *eventLog, playerLimiter, *storage, *erasure});
    leaderboardDomain = std::make_unique<Leaderboards>(*storage, *rank, *stamp, clock);
    leaderboards = std::make_unique<LeaderboardApi>(*context, *leaderboardDomain);
    Provision();
    leaderboardDomain->RebuildIndex();
    if (options.retainEventsDays > 0) {
        retention =
            std::make_unique<EventRetention>(*storage, options.retainEventsDays, [this] { return clock.NowSeconds(); });
        retention->Start(RETENTION_INTERVAL);
        spdlog::info("retention: event records are kept {} days", options.retainEventsDays);
    }
    if (!options.authRequired) spdlog::warn("--auth optional: player requests without a secret are accepted");
}

GameServerApp::~GameServerApp() {
    if (retention) retention->Stop();
    if (eventLog) eventLog->Stop();
}

void GameServerApp::Flush() {
    if (eventLog) eventLog->Stop();
}

std::size_t GameServerApp::TransportBodyLimit() const {
    // Bodies up to four times the largest limit are read and answered 413
    // with the limit; beyond that the connection is dropped unread.
    return 4 * std::max(options.maxBody, options.EventLogLimit()) + 65536;
}

void GameServerApp::Provision() {
    for (const auto& game : options.games) {
        Game stored = storage->EnsureGame(game.packageId);
        for (const auto& board : game.boards)
            storage->EnsureBoard(Board{stored.id, board.number, board.periodSeconds, board.periodAnchor});
        auto existing = storage->GetRemoteConfig(stored.id);
        for (const auto& [key, value] : game.remoteConfig)
            if (!existing.contains(key)) storage->SetRemoteConfig(stored.id, key, value);
    }
}

std::string GameServerApp::ClientAddress(const HttpRequest& request) const {
    for (const auto& proxy : options.trustedProxies) {
        if (proxy != request.peer) continue;
        if (const auto* forwarded = request.Header("x-forwarded-for")) {
            // The proxy appends the address it saw last.
            std::string last =
                forwarded->substr(forwarded->rfind(',') == std::string::npos ? 0 : forwarded->rfind(',') + 1);
            while (!last.empty() && last.front() == ' ') last.erase(0, 1);
            while (!last.empty() && last.back() == ' ') last.pop_back();
            if (!last.empty()) return last;
        }
    }
    return request.peer;
}

Game GameServerApp::ResolveGame(const HttpRequest& request, bool fallBackToDefault) {
    const std::string* pn = request.Header("pn");
    if (!pn || pn->empty()) {
        if (!fallBackToDefault) throw ApiError(400, "missing \"pn\" header (the game's package id)");
        if (!options.defaultGame.empty()) {
            if (auto game = storage->FindGame(options.defaultGame)) return *game;
        }
        auto games = storage->ListGames();
        if (games.empty()) throw ApiError(404, "no game is configured");
        return games.front();
    }
    {
        // Games are never removed: a game once found stays valid.
        std::shared_lock lock(gameCacheMutex);
        if (auto it = gameCache.find(*pn); it != gameCache.end()) return it->second;
    }
    auto game = storage->FindGame(*pn);
    if (!game) throw ApiError(404, "unknown game");
    std::unique_lock lock(gameCacheMutex);
    if (gameCache.size() < 10000) gameCache.emplace(*pn, *game);
    return *game;
}

HttpResponse GameServerApp::Handle(const HttpRequest& request) {
    auto started = std::chrono::steady_clock::now();
    std::string route = "unknown";
    HttpResponse response;
    try {
        RequestStamp::Scope scope;
        response = Route(request, route);
    } catch (const ApiError& error) {
        response = ErrorAnswer(error.status, error.what());
        if (error.retryAfter > 0) response.headers.emplace_back("Retry-After", std::to_string(error.retryAfter));
        if (error.limit >= 0) response.body = nlohmann::json{{"error", error.what()}, {"limit", error.limit}}.dump();
    } catch (const StorageError& error) {
        metrics.CountStorageError();
        spdlog::error("storage error on {}: {}", route, error.what());
        response = ErrorAnswer(503, "storage unavailable");
    } catch (const std::exception& error) {
        spdlog::error("internal error on {}: {}", route, error.what());
        response = ErrorAnswer(500, "internal error");
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    metrics.CountRequest(route, response.status, seconds);
    // Access log: never bodies, queries, tokens or secrets.
    if (options.accessLog)
        spdlog::info("{} {} {} {} {:.1f}ms", ClientAddress(request), request.method, route, response.status,
                     seconds * 1000.0);
    return response;
}

HttpResponse GameServerApp::Route(const HttpRequest& request, std::string& route) {
    const std::string& method = request.method;
    const std::string& path = request.path;
    if (path == "/healthz") {
        route = "/healthz";
        return JsonAnswer(200, {{"status", "ok"}});
    }
    if (path == "/readyz") {
        route = "/readyz";
        bool ready = storage->Ping() && rank->Ping();
        return JsonAnswer(ready ? 200 : 503, {{"status", ready ? "ready" : "unavailable"}});
    }
    if (path == "/metrics") {
        route = "/metrics";
        HttpResponse response;
        response.body = metrics.Render();
        response.contentType = "text/plain; version=0.0.4";
        return response;
    }

    auto parts = Segments(path);
    auto need = [&](const char* wanted) {
        if (method != wanted) throw ApiError(405, "method not allowed");
    };
    bool isEventLog = parts.size() == 3 && parts[0] == "v4" && parts[1] == "eventlog";
    std::size_t limit = isEventLog ? options.EventLogLimit() : options.maxBody;
    if (request.body.size() > limit) {
        route = isEventLog ? "/v4/eventlog/" + parts[2] : path;
        ApiError error(413, "request body larger than " + std::to_string(limit) + " bytes");
        error.limit = static_cast<long long>(limit);
        throw error;
    }
    auto parseBody = [&]() {
        if (request.body.empty()) throw ApiError(400, "a JSON body is required");
        auto parsed = ParseJsonBody(request.body);
        if (!parsed.value) throw ApiError(400, parsed.error);
        return std::move(*parsed.value);
    };

    if (path == "/v1/config/remote") {
        route = path;
        need("GET");
        Game game = ResolveGame(request, true);
        nlohmann::json values = nlohmann::json::object();
        for (const auto& [key, value] : storage->GetRemoteConfig(game.id)) values[key] = value;
        return JsonAnswer(200, values);
    }

    if (path == "/v3/games/players") {
        route = path;
        need("POST");
        Game game = ResolveGame(request, false);
        if (int wait = registerLimiter.Acquire(ClientAddress(request))) {
            metrics.CountRateLimited();
            ApiError error(429, "too many registrations from this address");
            error.retryAfter = wait;
            throw error;
        }
        auto body = parseBody();
        return JsonAnswer(200, PlayerApi::Register(*context, RequestContext{request, game}, body));
    }
    if (path == "/v3/games/players/me/export") {
        route = path;
        need("GET");
        Game game = ResolveGame(request, false);
        return PrivacyApi::Export(*context, RequestContext{request, game});
    }
    if (path == "/v3/games/players/me") {
        route = path;
        need("DELETE");
        Game game = ResolveGame(request, false);
        return JsonAnswer(200, PrivacyApi::Delete(*context, RequestContext{request, game}));
    }
    if (path == "/v3/games/players/name") {
        route = path;
        need("POST");
        Game game = ResolveGame(request, false);
        auto body = parseBody();
        return JsonAnswer(200, PlayerApi::Rename(*context, RequestContext{request, game}, body));
    }
    if (path == "/v4/games/services/login" || path == "/v4/games/services/logout" ||
        path == "/v3/games/facebook/logout") {
        route = path;
        need("POST");
        Game game = ResolveGame(request, false);
        auto body = parseBody();
        RequestContext ctx{request, game};
        if (path == "/v4/games/services/login") return JsonAnswer(200, BindingApi::Login(*context, ctx, body));
        if (path == "/v4/games/services/logout") return JsonAnswer(200, BindingApi::Logout(*context, ctx, body));
        return JsonAnswer(200, BindingApi::SocialLogout(*context, ctx, body));
    }
    if (isEventLog && (parts[2] == "ad" || parts[2] == "level")) {
        route = "/v4/eventlog/" + parts[2];
        need("POST");
        Game game = ResolveGame(request, false);
        auto body = parseBody();
        return JsonAnswer(200, EventLogApi::Upload(*context, RequestContext{request, game}, parts[2], body));
    }
    // /v3/games/leaderboards/{id}/...
    if (parts.size() >= 5 && parts[0] == "v3" && parts[1] == "games" && parts[2] == "leaderboards") {
        auto board = BoardNumber(parts[3]);
        if (parts.size() == 5 && (parts[4] == "add" || parts[4] == "update")) {
            route = "/v3/games/leaderboards/{id}/" + parts[4];
            need("POST");
            Game game = ResolveGame(request, false);
            if (!board) throw ApiError(404, "no such leaderboard");
            auto body = parseBody();
            auto mode = parts[4] == "add" ? ScoreWriteMode::KeepBest : ScoreWriteMode::Set;
            return JsonAnswer(200, leaderboards->Write(RequestContext{request, game}, *board, body, mode));
        }
        if (parts[4] == "scopes" && parts.size() >= 6 && parts.size() <= 7) {
            Game game{};
            if (parts.size() == 7 && parts[5] == "periodically" && parts[6] == "info") {
                route = "/v3/games/leaderboards/{id}/scopes/periodically/info";
                need("GET");
                game = ResolveGame(request, false);
                if (!board) throw ApiError(404, "no such leaderboard");
                return JsonAnswer(200, leaderboards->PeriodInfo(RequestContext{request, game}, *board));
            }
            ListKind kind = ListKind::Global;
            route = "/v3/games/leaderboards/{id}/scopes/{scope}";
            if (parts.size() == 7) {
                if (parts[6] == "friends") {
                    kind = ListKind::Friends;
                } else if (parts[6] == "country") {
                    kind = ListKind::Country;
                } else {
                    route = "unknown";
                    throw ApiError(404, "no such resource");
                }
                route += "/" + parts[6];
            }
            need("GET");
            game = ResolveGame(request, false);
            if (!board) throw ApiError(404, "no such leaderboard");
            HttpResponse response;
            response.body = leaderboards->Fetch(RequestContext{request, game}, *board, parts[5], kind);
            return response;
        }
    }
    throw ApiError(404, "no such resource");
}

}  // namespace GameServer
