/*
 * Pairs the activity panels' paths with the functions that read them; ConsoleRouter turns each
 * pair into a GET route.
 */
#include "server/console/PanelRoute.h"
#include "server/console/rollup/AdsPanel.h"
#include "server/console/rollup/FunnelPanel.h"
#include "server/console/rollup/OverviewPanel.h"

namespace GameServer {

std::vector<PanelRoute> ActivityPanelRoutes() {
    return {{"overview", &OverviewPanel::Read}, {"funnel", &FunnelPanel::Read}, {"ads", &AdsPanel::Read}};
}

}  // namespace GameServer
