#pragma once
#include <nlohmann/json.hpp>

#include "server/console/PanelRoute.h"

namespace GameServer {

/// GET /admin/api/funnel, read from the roll-up tables only.
class FunnelPanel {
public:
    static nlohmann::json Read(const PanelRequest& request);
};

}  // namespace GameServer
