/*
 * Builds the JSON body for a new score, posts it and turns the answer into one of two callbacks.
 * AddScore first moves the callbacks into a shared pending object, which the request's answer
 * handler captures, so nothing there refers back to the task. Bad metadata takes a separate path
 * that ends in the same pending object without a request.
 */
#include "services/social/LeaderboardAddScoreTask.h"

#include "engine/log/Debug.h"
#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/LeaderboardRequest.h"
#include "services/social/PendingCallbacks.h"
#include "services/social/ReplyJson.h"

namespace ZendrikSDK::SocialPlatforms {

LeaderboardAddScoreTask::LeaderboardAddScoreTask(int leaderboardId,
                                                 OnLeaderboardAddScoreFailed onLeaderboardAddScoreFailed,
                                                 OnLeaderboardAddScoreSuccess onLeaderboardAddScoreSuccess)
    : BaseLeaderboardTask(leaderboardId),
      onLeaderboardAddScoreFailed(std::move(onLeaderboardAddScoreFailed)),
      onLeaderboardAddScoreSuccess(std::move(onLeaderboardAddScoreSuccess)) {}

std::optional<std::string> LeaderboardAddScoreTask::Body(std::optional<int> clazz, std::int64_t score,
                                                         const std::optional<std::string>& jsonMetadata, int playerId,
                                                         std::string& error) {
    // The result has three cases: nullopt is unusable metadata, a JSON null means there is none to
    // send, and anything else is embedded.
    auto metadata = ReplyJson::ParseMetadata(jsonMetadata, error);
    if (!metadata) return std::nullopt;
    // ordered_json writes keys in insertion order, so the order of these statements is the order
    // in the body. Class 2, no metadata, score 150 and player 7 give "class", "score", "playerId".
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (clazz) body["class"] = *clazz;
    if (!metadata->is_null()) body["metadata"] = std::move(*metadata);
    body["score"] = score;
    body["playerId"] = playerId;
    return body.dump(2);
}

void LeaderboardAddScoreTask::AddScore(std::optional<int> clazz, std::int64_t score,
                                       std::optional<std::string> jsonMetadata) {
    auto pending = PendingCallbacks<OnLeaderboardAddScoreFailed, OnLeaderboardAddScoreSuccess>::Make(
        std::move(onLeaderboardAddScoreFailed), std::move(onLeaderboardAddScoreSuccess));
    // A moved-from std::function has an unspecified state, so both are emptied explicitly. A
    // second AddScore would therefore have no callbacks to hand over.
    onLeaderboardAddScoreFailed = nullptr;
    onLeaderboardAddScoreSuccess = nullptr;

    std::string error;
    auto body = Body(clazz, score, jsonMetadata, CorvanePlayerPrefs::PlayerId(), error);
    if (!body) {
        Engine::Debug::LogWarning("LeaderboardAddScoreTask: nothing sent: " + error);
        // Deferred so the caller is not called back while still inside AddScore; pending and error
        // are captured by value because the locals are gone by then.
        LeaderboardRequest::Later([pending, error] { pending->Fail(error); });
        return;
    }
    Network::RestClient::SendPostRequest(LeaderboardRequest::BoardPath(leaderboardId, "/add"), std::move(*body),
                                         [pending](long statusCode, std::string message, std::string) {
                                             if (LeaderboardRequest::Succeeded(statusCode, message)) {
                                                 pending->Succeed();
                                             } else {
                                                 // For an error status without a transfer message,
                                                 // this text is empty.
                                                 pending->Fail(message);
                                             }
                                         });
}

}  // namespace ZendrikSDK::SocialPlatforms
