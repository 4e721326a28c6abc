#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "services/startup/ThirdPartySDK.h"

namespace ZendrikSDK {

/// Brings up the outside services one after another in the scene's
/// `initOrder`; each step calls NextSdkInit when it is done. Also receives
/// the install-attribution results and keeps the per-launch session
/// counters. Lives across scene loads. Main thread.
///
/// Steps: FIREBASE waits for the services platform's dependency check (and
/// repair); FB_SDK does nothing (and never goes on); APPSFLYER counts the
/// launch (SetupSessionTimeCount) and goes on; ZDK_SERVICES waits, testing
/// ten times a second, until the install source is known.
///
/// The repair path's continuations come back to the main thread through the
/// dispatcher before they touch remote configuration or the analytics flag.
class SDKInitializer : public Engine::Component {
public:
    static void RegisterType();

    /// Attribution data: a JSON object of key to value.
    using AttributionData = nlohmann::ordered_json;

    static constexpr const char* MEDIA_SOURCE = "media_source";
    static constexpr const char* CAMPAIGN_SOURCE = "campaign_id";
    static constexpr const char* DEEPLINK_AF_KEY = "has_sent_conversionData";
    static constexpr const char* DEEPLINK_FB_KEY = "has_sent_facebook_deeplink";
    static constexpr float SOURCE_TEST_INTERVAL = 0.1f;

    // Template field.
    std::vector<ThirdPartySDK> initOrder;

    // Run-time fields.
    std::map<ThirdPartySDK, std::function<void()>> sdkInitDic;
    int currentInitSdkIndex = -1;

    void Awake() override;
    /// Under the required consent mode, with a choice still to make, the
    /// sequence waits for the player's privacy choices.
    void Start() override;
    void OnDestroy() override;

    void NextSdkInit();
    void HandleConversionData(const AttributionData& data);
    void HandleAttributionData(const AttributionData& data);
    void InitializeAppsFlyers();
    static void SetupSessionTimeCount();

    static bool isObtainedDeeplinkAF();
    static void isObtainedDeeplinkAF(bool value);
    static bool isObtainedDeeplinkFB();
    static void isObtainedDeeplinkFB(bool value);
    static bool checkGetSourceDone();

    /// How often ZDK_SERVICES has tested the install source this launch.
    int SourceTests() const { return sourceTests; }
    /// The text an attribution value is logged and sent as: text as it is,
    /// true/false as "True"/"False", numbers in decimal, other values as
    /// compact JSON.
    static std::string ValueText(const nlohmann::ordered_json& value);

private:
    void StartSequence();
    void InitializeFirebase();
    void InitializeFacebook();
    void InitGameServices();
    void SetUpServicesPlatform();
    Engine::Routine WaitForInstallSource();

    int sourceTests = 0;
    int consentHandler = 0;
};

}  // namespace ZendrikSDK
