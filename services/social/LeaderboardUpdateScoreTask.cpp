/*
 * Sends a score to a board's update path and reports the outcome through one of two callbacks.
 * UpdateScore hands the callbacks to a pending object, has Body build the JSON, and then either
 * posts it or defers a failure. Both ways out share that pending object, so the task's own members
 * are not needed once the call returns.
 */
#include "services/social/LeaderboardUpdateScoreTask.h"

#include "engine/log/Debug.h"
#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/LeaderboardRequest.h"
#include "services/social/PendingCallbacks.h"
#include "services/social/ReplyJson.h"

namespace ZendrikSDK::SocialPlatforms {

LeaderboardUpdateScoreTask::LeaderboardUpdateScoreTask(int leaderboardId, OnUpdateScoreFailed onUpdateScoreFailed,
                                                       OnUpdateScoreSuccess onUpdateScoreSuccess)
    : leaderboardId(leaderboardId),
      onUpdateScoreFailed(std::move(onUpdateScoreFailed)),
      onUpdateScoreSuccess(std::move(onUpdateScoreSuccess)) {}

std::optional<std::string> LeaderboardUpdateScoreTask::Body(std::int64_t score, std::optional<int> clazz,
                                                            const std::optional<std::string>& jsonMetadata,
                                                            int playerId, std::string& error) {
    // An empty optional means the metadata was refused and error says why; a JSON null inside the
    // optional means none was given, which is no failure.
    auto metadata = ReplyJson::ParseMetadata(jsonMetadata, error);
    if (!metadata) return std::nullopt;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // Insertion order fixes the key order in the text. Player 7, score 150, no metadata and class
    // 2 give "playerId", "score", "class".
    body["playerId"] = playerId;
    body["score"] = score;
    if (!metadata->is_null()) body["metadata"] = std::move(*metadata);
    if (clazz) body["class"] = *clazz;
    return body.dump(2);
}

void LeaderboardUpdateScoreTask::UpdateScore(std::int64_t score, std::optional<int> clazz,
                                             std::optional<std::string> jsonMetadata) {
    auto pending = PendingCallbacks<OnUpdateScoreFailed, OnUpdateScoreSuccess>::Make(std::move(onUpdateScoreFailed),
                                                                                     std::move(onUpdateScoreSuccess));
    // The move leaves these in an unspecified state, so they are cleared by hand and cannot be
    // handed over twice.
    onUpdateScoreFailed = nullptr;
    onUpdateScoreSuccess = nullptr;

    std::string error;
    // The player id is read from the prefs at the moment of the call, so a later change of player
    // does not alter this request.
    auto body = Body(score, clazz, jsonMetadata, CorvanePlayerPrefs::PlayerId(), error);
    if (!body) {
        Engine::Debug::LogWarning("LeaderboardUpdateScoreTask: nothing sent: " + error);
        // Goes through the dispatcher so that a metadata failure, like a server answer, arrives
        // after UpdateScore has returned.
        LeaderboardRequest::Later([pending, error] { pending->Fail(error); });
        return;
    }
    Network::RestClient::SendPostRequest(LeaderboardRequest::BoardPath(leaderboardId, "/update"), std::move(*body),
                                         [pending](long statusCode, std::string message, std::string) {
                                             Engine::Debug::Log("status code: " + std::to_string(statusCode));
                                             // A 200 with a non-empty message still goes to Fail,
                                             // since the answer was not read in full.
                                             if (LeaderboardRequest::Succeeded(statusCode, message)) {
                                                 pending->Succeed();
                                             } else {
                                                 pending->Fail(message);
                                             }
                                         });
}

}  // namespace ZendrikSDK::SocialPlatforms
