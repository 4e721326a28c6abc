#include "server/console/PanelRoute.h"

namespace GameServer {

std::vector<PanelRoute> ActivityPanelRoutes() { return {}; }

}  // namespace GameServer
