/*
 * Requests the period record of one leaderboard and hands the parsed result to the success
 * callback. FetchInfo moves both callbacks into a pending object captured by the answer handler,
 * which then needs nothing from the task itself. The handler checks the transfer first and the
 * body second, and each check that fails ends in the failure callback.
 */
#include "services/social/LeaderboardFetchPeriodicallyInfoTask.h"

#include "engine/log/Debug.h"
#include "services/network/RestClient.h"
#include "services/social/LeaderboardRequest.h"
#include "services/social/PendingCallbacks.h"

namespace ZendrikSDK::SocialPlatforms {

LeaderboardFetchPeriodicallyInfoTask::LeaderboardFetchPeriodicallyInfoTask(
    int leaderboardId, Failed onLeaderboardFetchPeriodicallyInfoFailed,
    Success onLeaderboardFetchPeriodicallyInfoSuccess)
    : BaseLeaderboardTask(leaderboardId),
      onLeaderboardFetchPeriodicallyInfoFailed(std::move(onLeaderboardFetchPeriodicallyInfoFailed)),
      onLeaderboardFetchPeriodicallyInfoSuccess(std::move(onLeaderboardFetchPeriodicallyInfoSuccess)) {}

void LeaderboardFetchPeriodicallyInfoTask::FetchInfo() {
    auto pending = PendingCallbacks<Failed, Success>::Make(std::move(onLeaderboardFetchPeriodicallyInfoFailed),
                                                           std::move(onLeaderboardFetchPeriodicallyInfoSuccess));
    // Emptied explicitly, since moving from a std::function does not guarantee an empty one.
    onLeaderboardFetchPeriodicallyInfoFailed = nullptr;
    onLeaderboardFetchPeriodicallyInfoSuccess = nullptr;

    Network::RestClient::SendGetRequest(
        LeaderboardRequest::BoardPath(leaderboardId, "/scopes/periodically/info"), std::nullopt,
        [pending](long statusCode, std::string message, std::string data) {
            // The body is parsed only after a full 200 answer, so an error page is reported with
            // the client's message and not as a parse error.
            if (!LeaderboardRequest::Succeeded(statusCode, message)) {
                pending->Fail(message);
                return;
            }
            std::string error;
            auto info = PeriodicallyLeaderboardInfo::FromJson(data, error);
            if (!info) {
                Engine::Debug::LogWarning("LeaderboardFetchPeriodicallyInfoTask: unreadable answer: " + error);
                pending->Fail("unreadable period answer: " + error);
                // Without this return the code below would dereference an empty optional.
                return;
            }
            pending->Succeed(*info);
        });
}

}  // namespace ZendrikSDK::SocialPlatforms
