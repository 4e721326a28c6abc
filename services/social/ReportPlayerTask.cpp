/*
 * Registers the device with the backend and turns the answer into a player identity. Report builds
 * the body from the stored name, the given advertising id and, if analytics is allowed, device
 * facts, then posts it. The answer is parsed strictly for the player id and leniently for the
 * rest. The secret is stored here, while the other values go to the finished callback, whose owner
 * stores them.
 */
#include "services/social/ReportPlayerTask.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/app/SystemInfo.h"
#include "engine/log/Debug.h"
#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/privacy/Privacy.h"
#include "services/social/LoginCallbackChain.h"

namespace ZendrikSDK::SocialPlatforms {
namespace {

using Engine::Debug;

// Keeps the key in the body with a JSON null instead of leaving it out.
nlohmann::ordered_json TextOrNull(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// A missing member and one of another type both read as nullopt, so `"deviceId": 12` does not fail
// the registration.
std::optional<std::string> TextMember(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

struct Registration {
    int playerId = CorvanePlayerPrefs::NO_PLAYER_ID;
    std::optional<std::string> deviceId;
    std::optional<std::string> name;
    std::optional<std::string> secret;
};

// Only the top-level members are read, so nesting depth does not matter here.
std::optional<Registration> ParseAnswer(const std::string& body) {
    // With exceptions off, malformed text gives a discarded value, which the next test turns into
    // a failed registration.
    const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        Debug::LogWarning("ReportPlayerTask: answer is not a JSON object (" + std::to_string(body.size()) +
                          " bytes); registration failed");
        return std::nullopt;
    }
    const auto id = json.find("playerId");
    // The range is checked in 64 bits before the narrowing get<int>: 2147483647 passes, 2147483648
    // is refused, and so is 5.0, which is not an integer in JSON terms here. An unsigned value
    // beyond the 64-bit signed range turns negative in the conversion and is refused too.
    if (id == json.end() || !id->is_number_integer() || id->get<std::int64_t>() < 0 ||
        id->get<std::int64_t>() > std::numeric_limits<int>::max()) {
        Debug::LogWarning("ReportPlayerTask: answer has no usable integer \"playerId\"; registration failed");
        return std::nullopt;
    }
    Registration result;
    result.playerId = id->get<int>();
    result.deviceId = TextMember(json, "deviceId");
    result.name = TextMember(json, "name");
    result.secret = TextMember(json, "secret");
    return result;
}

}  // namespace

ReportPlayerTask::ReportPlayerTask(OnReportPlayerFinished onReportPlayerFinished)
    : onReportPlayerFinished(std::move(onReportPlayerFinished)) {}

// Handlers run in the order added. Report copies the callback into its request, so one added
// afterwards misses that answer.
void ReportPlayerTask::AddOnReportPlayerFinished(OnReportPlayerFinished handler) {
    onReportPlayerFinished = LoginCallbackChain::Then(std::move(onReportPlayerFinished), std::move(handler));
}

void ReportPlayerTask::RemoveOnReportPlayerFinished() { onReportPlayerFinished = nullptr; }

// The keys and their order are the same with or without device facts; only the values become null.
std::string ReportPlayerTask::BuildBody(const std::optional<std::string>& advertisingId,
                                        const std::optional<std::string>& name, bool withDeviceFacts) {
    nlohmann::ordered_json body;
    body["advertisingId"] = TextOrNull(advertisingId);
    body["name"] = TextOrNull(name);
    if (!withDeviceFacts) {
        // The player refused analytics: the backend gets no facts about the device.
        for (const char* key : {"dModel", "dName", "dIdentifier", "dOs", "dCpuCount", "dMemory", "dLanguage"})
            body[key] = nullptr;
        return body.dump(2);
    }
    body["dModel"] = Engine::SystemInfo::DeviceModel();
    body["dName"] = Engine::SystemInfo::DeviceName();
    body["dIdentifier"] = Engine::SystemInfo::DeviceUniqueIdentifier();
    body["dOs"] = Engine::SystemInfo::OperatingSystem();
    body["dCpuCount"] = Engine::SystemInfo::ProcessorCount();
    body["dMemory"] = Engine::SystemInfo::SystemMemorySize();
    body["dLanguage"] = Engine::Application::SystemLanguage();
    // Device facts are outside text: never let a bad byte stop the request.
    return body.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void ReportPlayerTask::Report(const std::optional<std::string>& advertisingId) {
    const std::string body =
        BuildBody(advertisingId, CorvanePlayerPrefs::PlayerName(), Privacy::Allows(ConsentPurpose::Analytics));
    // The callback is moved into the request, so the answer reaches it even
    // when this task has gone.
    Network::RestClient::SendPostRequest(
        PATH, body, [callback = onReportPlayerFinished](long statusCode, std::string message, std::string data) {
            Debug::Log("ReportPlayerTask " + std::to_string(statusCode) + " " + message);
            std::optional<Registration> registration;
            // Any other status, a transfer message or an unusable answer leaves this empty, and
            // the callback then gets false with nothing written to the prefs.
            if (statusCode == 200 && message.empty()) registration = ParseAnswer(data);
            if (!registration) {
                if (callback) callback(false, CorvanePlayerPrefs::NO_PLAYER_ID, std::nullopt, std::nullopt);
                return;
            }
            // The callback has no parameter for the secret, so it is stored here, and before the
            // call: the callback may switch uploads on, and those need the new proof. An absent or
            // empty secret leaves the stored one in place.
            if (registration->secret && !registration->secret->empty()) {
                CorvanePlayerPrefs::PlayerSecret(*registration->secret);
            }
            if (callback) callback(true, registration->playerId, registration->deviceId, registration->name);
        });
}

}  // namespace ZendrikSDK::SocialPlatforms
