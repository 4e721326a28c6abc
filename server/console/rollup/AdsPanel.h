#pragma once
#include <nlohmann/json.hpp>

#include "server/console/PanelRoute.h"

namespace GameServer {

/// GET /admin/api/ads, read from the roll-up tables only.
class AdsPanel {
public:
    static nlohmann::json Read(const PanelRequest& request);
};

}  // namespace GameServer
