#pragma once
#include <nlohmann/json.hpp>

#include "server/console/PanelRoute.h"

namespace GameServer {

/// GET player: everything the console shows of one player: profile, device
/// facts, bindings, every leaderboard entry with its rank, the latest
/// sessions and a page of event records, newest first. 404 for a player the
/// game does not have.
class PlayerPage {
public:
    static constexpr std::int64_t DEFAULT_RECORDS = 50;
    static constexpr std::int64_t MAX_RECORDS = 500;
    /// Sessions shown, the latest first.
    static constexpr std::int64_t SESSIONS_SHOWN = 100;

    static nlohmann::json Answer(const PanelRequest& request);

private:
    static nlohmann::json Scores(const PanelRequest& request, PlayerId player);
    static nlohmann::json Sessions(const PanelRequest& request, PlayerId player);
    static nlohmann::json Records(const PanelRequest& request, PlayerId player);
};

}  // namespace GameServer
