#include "server/console/PanelRoute.h"

namespace GameServer {

std::vector<PanelRoute> PlayerPanelRoutes() { return {}; }

}  // namespace GameServer
