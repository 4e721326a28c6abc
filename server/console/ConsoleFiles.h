#pragma once
#include <filesystem>
#include <optional>

#include "server/http/HttpTypes.h"
#include "server/web/StaticFiles.h"

namespace GameServer {

/// The console's page under "/admin/": the files of its folder (index.html
/// for "/admin/"), or, when the folder is missing, a plain page saying the
/// console's files are not built.
class ConsoleFiles {
public:
    explicit ConsoleFiles(const std::filesystem::path& folder);

    /// `request.path` starts with "/admin/".
    HttpResponse Serve(const HttpRequest& request) const;

private:
    std::filesystem::path folder;
    std::optional<StaticFiles> files;
};

}  // namespace GameServer
