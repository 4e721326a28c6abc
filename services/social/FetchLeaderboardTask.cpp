/*
 * Requests one ranked list and turns the answer into a LeaderboardResponse or a failure message.
 * Fetch moves the callbacks out of the task into a shared holder, builds path and query from its
 * arguments and the stored player id, and sends the request. The completion owns that holder and
 * does not touch the task.
 */
#include "services/social/FetchLeaderboardTask.h"

#include "engine/log/Debug.h"
#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/LeaderboardRequest.h"
#include "services/social/PendingCallbacks.h"

namespace ZendrikSDK::SocialPlatforms {

FetchLeaderboardTask::FetchLeaderboardTask(int leaderboardId, OnFetchLeaderboardFailed onFetchLeaderboardFailed,
                                           OnFetchLeaderboardSuccess onFetchLeaderboardSuccess)
    : leaderboardId(leaderboardId),
      onFetchLeaderboardFailed(std::move(onFetchLeaderboardFailed)),
      onFetchLeaderboardSuccess(std::move(onFetchLeaderboardSuccess)) {}

void FetchLeaderboardTask::Fetch(const std::string& scope, std::optional<int> clazz, LeaderboardType type,
                                 std::optional<std::string> countryCode, int limit, int aboveCount) {
    auto pending = PendingCallbacks<OnFetchLeaderboardFailed, OnFetchLeaderboardSuccess>::Make(
        std::move(onFetchLeaderboardFailed), std::move(onFetchLeaderboardSuccess));
    // A moved-from std::function is left in an unspecified state, so both are emptied explicitly.
    // A second Fetch on the same task would therefore send its request with no callbacks to answer
    // to.
    onFetchLeaderboardFailed = nullptr;
    onFetchLeaderboardSuccess = nullptr;

    std::string path =
        LeaderboardRequest::BoardPath(leaderboardId, "/scopes/" + LeaderboardRequest::PathSegment(scope));
    // Only these two types add a suffix; any other reads the scope's plain list. Board 7 with
    // scope "daily" and type Friend ends in /7/scopes/daily/friends.
    if (type == LeaderboardType::Friend) {
        path += "/friends";
    } else if (type == LeaderboardType::Country) {
        path += "/country";
    }

    Network::QueryParams query;
    // Depends on the argument alone, not on `type`, so a country can accompany any list. Country
    // "DE", limit 10, aboveCount 3, stored player 42 and class 2 give country=DE, limit=10,
    // aboveCount=3, playerId=42, class=2.
    if (countryCode) query.emplace_back("country", *countryCode);
    query.emplace_back("limit", std::to_string(limit));
    query.emplace_back("aboveCount", std::to_string(aboveCount));
    query.emplace_back("playerId", std::to_string(CorvanePlayerPrefs::PlayerId()));
    if (clazz) query.emplace_back("class", std::to_string(*clazz));

    Network::RestClient::SendGetRequest(
        path, std::move(query), [pending](long statusCode, std::string message, std::string data) {
            if (!LeaderboardRequest::Succeeded(statusCode, message)) {
                pending->Fail(message);
                return;
            }
            std::string error;
            auto response = LeaderboardResponse::FromJson(data, error);
            // A successful status is not enough: text that does not parse as a leaderboard takes
            // the failure path, with the parser's reason both logged and passed on.
            if (!response) {
                Engine::Debug::LogWarning("FetchLeaderboardTask: unreadable answer: " + error);
                pending->Fail("unreadable leaderboard answer: " + error);
                return;
            }
            pending->Succeed(std::move(*response));
        });
}

}  // namespace ZendrikSDK::SocialPlatforms
