/*
 * Binds the player and leaderboard panel names to the static functions that answer them, in a list
 * built anew on each call.
 */
#include "server/console/LeaderboardPanel.h"
#include "server/console/PanelRoute.h"
#include "server/console/PlayerPage.h"
#include "server/console/PlayerSearch.h"

namespace GameServer {

std::vector<PanelRoute> PlayerPanelRoutes() {
    return {{"players", PlayerSearch::Answer},
            {"player", PlayerPage::Answer},
            {"leaderboards", LeaderboardPanel::Boards},
            {"leaderboard", LeaderboardPanel::Board}};
}

}  // namespace GameServer
