#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/api/ServerContext.h"
#include "server/console/AuditLog.h"
#include "server/console/ConsoleFiles.h"
#include "server/console/ConsoleSessions.h"
#include "server/console/LoginThrottle.h"
#include "server/console/PanelRoute.h"
#include "server/http/HttpTypes.h"
#include "server/storage/Storage.h"

namespace GameServer {

/// Everything the console's listener answers: its page under "/admin/" and
/// its JSON API under "/admin/api/". Every API route but the log-in needs a
/// live session; every change needs the session's CSRF token in
/// "X-CSRF-Token"; each route names the least role it needs, checked here.
/// Every operator action and log-in is written to the audit table. Thread-safe.
class ConsoleRouter {
public:
    using AddressOf = std::function<std::string(const HttpRequest&)>;

    /// `address` names the client of a request (the trusted proxies' rule).
    ConsoleRouter(Storage& storage, ServerContext& context, const std::filesystem::path& files, AddressOf address);

    /// Never throws ApiError (answered here); StorageError and other faults
    /// go to the caller. `label` receives the route's name for the metrics.
    HttpResponse Handle(const HttpRequest& request, std::string& label);

    /// The cookie that carries the session token.
    static constexpr const char* COOKIE = "console_session";

private:
    struct Call {
        const HttpRequest& request;
        std::string address;
        std::int64_t now = 0;
        std::string token;
        SessionOperator who;
    };
    using Handler = std::function<HttpResponse(Call&)>;
    struct ApiRoute {
        std::string method;
        std::string path;  ///< below "/admin/api/"
        OperatorRole least;
        Handler handler;
    };

    Storage& storage;
    ServerContext& context;
    ConsoleFiles files;
    AddressOf addressOf;
    ConsoleSessions sessions;
    LoginThrottle throttle;
    std::vector<ApiRoute> routes;

    HttpResponse Api(const HttpRequest& request, const std::string& path, std::string& label);
    void AddRoutes();
    void AddPanels(const std::vector<PanelRoute>& panels);
    void Audit(const Call& call, AuditEntry entry);
    Game GameOf(const nlohmann::json& id) const;

    HttpResponse Login(const HttpRequest& request, const std::string& address, std::int64_t now);
    HttpResponse Logout(Call& call);
    HttpResponse Session(Call& call);
    HttpResponse Games(Call& call);
    HttpResponse ConfigRead(Call& call);
    HttpResponse ConfigSet(Call& call);
    HttpResponse ConfigDelete(Call& call);
    HttpResponse PlayerExport(Call& call);
    HttpResponse PlayerDelete(Call& call);
    HttpResponse AuditPage(Call& call);
    HttpResponse OperatorList(Call& call);
    HttpResponse OperatorCreate(Call& call);
    HttpResponse OperatorRoleSet(Call& call);
    HttpResponse OperatorDisable(Call& call);
    HttpResponse OperatorPassword(Call& call);
};

}  // namespace GameServer
