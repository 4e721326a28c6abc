#pragma once
#include <functional>
#include <optional>
#include <string>

namespace ZendrikSDK::SocialPlatforms {

/// (success, playerId, deviceId, name); on failure (false, -1, nullopt, nullopt).
using OnReportPlayerFinished = std::function<void(bool success, int playerId, std::optional<std::string> deviceId,
                                                  std::optional<std::string> name)>;

/// One registration attempt: POST "/v3/games/players" with the device facts.
/// A success is status 200 with a JSON object holding an integer "playerId";
/// "deviceId" and "name" are taken when they are text. A "secret" in the
/// answer is stored (sealed) as the player secret; an answer without one
/// leaves the stored secret alone. Main thread.
class ReportPlayerTask {
public:
    static constexpr const char* PATH = "/v3/games/players";

    explicit ReportPlayerTask(OnReportPlayerFinished onReportPlayerFinished);

    /// Sends the request; the callback runs once, later, on the main thread.
    /// The task may go away before the answer; the answer still arrives.
    void Report(const std::optional<std::string>& advertisingId);

    /// The registration body: indented JSON, two spaces per level.
    /// Without device facts (analytics refused) each device member is null.
    static std::string BuildBody(const std::optional<std::string>& advertisingId,
                                 const std::optional<std::string>& name, bool withDeviceFacts = true);

    /// Add a handler behind the ones already there (all run, in order of
    /// adding); Remove drops every handler. Changes after Report do not reach
    /// the request already sent.
    void AddOnReportPlayerFinished(OnReportPlayerFinished handler);
    void RemoveOnReportPlayerFinished();

private:
    OnReportPlayerFinished onReportPlayerFinished;
};

}  // namespace ZendrikSDK::SocialPlatforms
