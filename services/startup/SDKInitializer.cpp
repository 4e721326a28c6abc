/*
 * Chains the start-up steps of the outside services: Start waits for the privacy choices,
 * StartSequence builds a map from step kind to function and starts install attribution, and
 * NextSdkInit then runs whatever initOrder names next. A step hands over by calling NextSdkInit
 * itself, at once or from a later callback, so a step that does not call it stops everything
 * behind it. Attribution results arrive beside the chain, and the flag HandleConversionData stores
 * is what the ZDK_SERVICES step polls for. Callbacks given to other systems hold a weak reference
 * where they need the component, since they can outlive it.
 */
#include "services/startup/SDKInitializer.h"

#include "engine/core/WeakRef.h"
#include "engine/core/World.h"
#include "engine/data/EnumNames.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/servicesplatform/ServicesPlatform.h"
#include "services/AnalyticsCalls.h"
#include "services/others/ComponentSingletonSlot.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/prefs/StoredKey.h"
#include "services/privacy/Privacy.h"
#include "services/remoteconfig/RemoteConfigManager.h"
#include "services/startup/KeepAcrossScenes.h"

namespace ZendrikSDK {
namespace {

using Engine::Debug;
using Platform::DependencyStatus;
using Platform::ServicesPlatform;

// Weak, so the slot does not own the component: once the kept one is gone, KeepFirstAcrossScenes
// finds no live holder and accepts the next copy.
Engine::WeakRef<SDKInitializer> firstInitializer;

// The key texts speak of something sent, but the code reads both flags as "an install source is
// known". They are stored, so a flag set in one launch still holds in the next.
constexpr StoredKey<bool> DEEPLINK_AF{SDKInitializer::DEEPLINK_AF_KEY, false};
constexpr StoredKey<bool> DEEPLINK_FB{SDKInitializer::DEEPLINK_FB_KEY, false};

// Turns the members into text pairs in their own order and leaves nulls out: {"campaign_id": 42,
// "x": null} gives the single pair "campaign_id", "42". Callers check is_object first, because
// items() on an array would supply indexes as keys.
AnalyticsCalls::Parameters CollectParameters(const SDKInitializer::AttributionData& data,
                                             const std::string& logPrefix) {
    AnalyticsCalls::Parameters parameters;
    for (const auto& [key, value] : data.items()) {
        if (value.is_null()) continue;
        const std::string text = SDKInitializer::ValueText(value);
        Debug::Log(logPrefix + key + " " + text);
        parameters.emplace_back(key, text);
    }
    return parameters;
}

}  // namespace

// The result is dropped here; a copy that lost is caught by the IsLiveComponent test in Start.
void SDKInitializer::Awake() { KeepFirstAcrossScenes(*this, firstInitializer); }

void SDKInitializer::Start() {
    if (!Others::IsLiveComponent(this)) return;  // a second copy of the first scene
    Privacy::Install();
    if (Privacy::NeedsAsking()) {
        // Attribution, analytics and registration all send: nothing starts before the player has chosen.
        Debug::Log("SDKInitializer: waiting for the player's privacy choices");
        Engine::WeakRef<SDKInitializer> self(this);
        // OnChanged can fire while a choice is still open; the handler then returns and stays
        // subscribed for the next change. Once nothing is left to ask it removes itself, and after
        // that Remove it works through the local `me`, not through its own capture.
        consentHandler = Privacy::OnChanged.Add([self] {
            SDKInitializer* me = self.Get();
            if (me == nullptr || me->consentHandler == 0 || Privacy::NeedsAsking()) return;
            Privacy::OnChanged.Remove(me->consentHandler);
            // Cleared before the sequence starts: 0 means "not waiting", which makes a repeated
            // call return early and tells OnDestroy there is nothing to remove.
            me->consentHandler = 0;
            me->StartSequence();
        });
        return;
    }
    StartSequence();
}

// Covers a component destroyed while it still waits for the privacy choices.
void SDKInitializer::OnDestroy() {
    if (consentHandler != 0) Privacy::OnChanged.Remove(consentHandler);
    consentHandler = 0;
}

// The map must be filled before NextSdkInit looks a step up in it. Attribution starts ahead of the
// first step, so its answer may already be stored when ZDK_SERVICES begins to poll.
void SDKInitializer::StartSequence() {
    sdkInitDic = {
        {ThirdPartySDK::FIREBASE, [this] { InitializeFirebase(); }},
        {ThirdPartySDK::FB_SDK, [this] { InitializeFacebook(); }},
        {ThirdPartySDK::APPSFLYER, [this] { InitializeAppsFlyers(); }},
        {ThirdPartySDK::ZDK_SERVICES, [this] { InitGameServices(); }},
    };
    Engine::WeakRef<SDKInitializer> self(this);
    Platform::InstallAttribution::Start(
        [self](const AttributionData& data) {
            if (SDKInitializer* me = self.Get()) me->HandleConversionData(data);
        },
        [self](const AttributionData& data) {
            if (SDKInitializer* me = self.Get()) me->HandleAttributionData(data);
        });
    NextSdkInit();
}

// Advances first and then runs, which is why the index starts at -1. With two entries in initOrder
// the calls use index 0, then 1, and the third finds 2 >= 2 and ends; an empty order ends on the
// first call. A step must call this once at most, or the step after it starts early.
void SDKInitializer::NextSdkInit() {
    ++currentInitSdkIndex;
    if (currentInitSdkIndex < 0 || static_cast<std::size_t>(currentInitSdkIndex) >= initOrder.size()) {
        Debug::Log("SDKInitializer: start-up sequence over");
        return;
    }
    const ThirdPartySDK kind = initOrder[static_cast<std::size_t>(currentInitSdkIndex)];
    const auto step = sdkInitDic.find(kind);
    if (step == sdkInitDic.end() || !step->second) {
        Debug::LogWarning("SDKInitializer: no step for " + std::string(Engine::EnumName(kind)) +
                          "; the start-up sequence ends here");
        return;
    }
    step->second();
}

// Both the direct path and the repaired path meet in SetUpServicesPlatform, which moves the chain
// on. If the platform is still not available after the repair, the error is logged and the steps
// behind this one do not start.
void SDKInitializer::InitializeFirebase() {
    Debug::Log("Firebase: InitializeFirebase");
    Engine::WeakRef<SDKInitializer> self(this);
    ServicesPlatform::CheckDependenciesAsync([self](DependencyStatus status) {
        SDKInitializer* me = self.Get();
        if (me == nullptr) return;
        if (status == DependencyStatus::Available) {
            me->SetUpServicesPlatform();
            return;
        }
        ServicesPlatform::FixDependenciesAsync([self] {
            // A worker thread: only the platform is asked here; everything
            // that game code shares waits for the main thread.
            const DependencyStatus again = ServicesPlatform::CheckDependencies();
            // The status travels by value and the weak reference is opened inside the queued call,
            // so the worker thread does not look the component up.
            Engine::MainThreadDispatcher::Enqueue([self, again] {
                SDKInitializer* initializer = self.Get();
                if (initializer == nullptr) return;
                if (again == DependencyStatus::Available) {
                    initializer->SetUpServicesPlatform();
                    Debug::Log("Firebase: Initialize Success");
                } else {
                    Debug::LogError("Could not resolve all Firebase dependencies: " +
                                    std::string(Platform::DependencyStatusName(again)));
                }
            });
        });
    });
}

// NextSdkInit comes last, so the following steps start with the flags raised, remote configuration
// begun and the listeners in place.
void SDKInitializer::SetUpServicesPlatform() {
    RemoteConfigManager::isFirebaseInitialized.store(true);
    AnalyticsCalls::AnalyticsReady(true);
    const Platform::ServicesApp app = ServicesPlatform::DefaultInstance();
    Debug::Log("SDKInitializer: services platform app " + app.name);
    RemoteConfigManager::InitializeRemoteConfig();

    Debug::Log("ReportReferral  InitializeFirebaseDynamicLinks ");
    ServicesPlatform::AddDynamicLinkListener([](const std::string& url) {
        Debug::Log("DynamicLinks_DynamicLinkReceived " + url);
        if (url.find("utm_source") != std::string::npos) Debug::Log("This user from source " + url);
    });
    ServicesPlatform::AddTokenReceivedListener([](const std::string&) {});
    ServicesPlatform::AddMessageReceivedListener([](const std::string&) {});
    NextSdkInit();
}

void SDKInitializer::InitializeFacebook() {
    // The social-network SDK is not part of this game; an order naming it ends here.
    Debug::Log("SDKInitializer: FB_SDK has nothing to start");
}

// Attribution itself was started in StartSequence; this step finishes at once, so the next one
// runs inside this call.
void SDKInitializer::InitializeAppsFlyers() {
    SetupSessionTimeCount();
    NextSdkInit();
}

void SDKInitializer::SetupSessionTimeCount() { AnalyticsCalls::SetupSessionTimeCount(); }

// Returns while the wait goes on; the coroutine continues the chain.
void SDKInitializer::InitGameServices() { StartCoroutine("InitGameServices", WaitForInstallSource()); }

// Tests before the first wait, so a flag stored by an earlier launch passes on test 1 without
// delay. A flag set 0.25 s after the start is seen on about the fourth test, near 0.3 s. There is
// no time limit: without a source the chain stays here.
Engine::Routine SDKInitializer::WaitForInstallSource() {
    for (;;) {
        ++sourceTests;
        if (checkGetSourceDone()) {
            NextSdkInit();
            co_return;
        }
        co_await Engine::WaitForSeconds{SOURCE_TEST_INTERVAL};
    }
}

// The event is logged for each object delivered, but the install source is taken once: a set flag
// of either kind makes later deliveries leave the stored source alone. Without a campaign_id
// nothing is stored, even if media_source is present, and the poll keeps waiting.
void SDKInitializer::HandleConversionData(const AttributionData& data) {
    if (!data.is_object()) {
        Debug::LogWarning("SDKInitializer: conversion data is not an object; ignored");
        return;
    }
    const auto parameters = CollectParameters(data, "conversionData ");
    Debug::Log("AppsFlyers send_conversion_data ");
    AnalyticsCalls::LogEventFirebase("appsflyer_conversion_data", parameters);

    if (isObtainedDeeplinkAF() || isObtainedDeeplinkFB()) return;
    const auto campaign = data.find(CAMPAIGN_SOURCE);
    if (campaign == data.end() || campaign->is_null()) return;
    // Ends the wait in WaitForInstallSource. A missing media_source does not undo this;
    // NetworkSource then keeps its earlier value.
    isObtainedDeeplinkAF(true);
    CorvanePlayerPrefs::CampaignSource(ValueText(*campaign));
    const auto media = data.find(MEDIA_SOURCE);
    if (media != data.end() && !media->is_null()) CorvanePlayerPrefs::NetworkSource(ValueText(*media));
}

// Reported as an event and no more: the flags and the stored campaign are not touched, so this
// data does not release the ZDK_SERVICES step.
void SDKInitializer::HandleAttributionData(const AttributionData& data) {
    if (!data.is_object()) {
        Debug::LogWarning("SDKInitializer: attribution data is not an object; ignored");
        return;
    }
    const auto parameters = CollectParameters(data, "attributionData ");
    AnalyticsCalls::LogEventFirebase("appsflyer_attribution_data", parameters);
}

// Strings are returned before dump is reached, because dump would put quotes around them. The
// replace handler makes dump substitute invalid UTF-8 inside nested values instead of throwing.
std::string SDKInitializer::ValueText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return "";
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool SDKInitializer::isObtainedDeeplinkAF() { return DEEPLINK_AF.Get(); }
void SDKInitializer::isObtainedDeeplinkAF(bool value) { DEEPLINK_AF.Set(value); }
bool SDKInitializer::isObtainedDeeplinkFB() { return DEEPLINK_FB.Get(); }
void SDKInitializer::isObtainedDeeplinkFB(bool value) { DEEPLINK_FB.Set(value); }
bool SDKInitializer::checkGetSourceDone() { return isObtainedDeeplinkAF() || isObtainedDeeplinkFB(); }

// Only initOrder is registered; the step map and the index are built up at run time.
void SDKInitializer::RegisterType() {
    Engine::TypeRegistry::Register<SDKInitializer>("SDKInitializer").Field("initOrder", &SDKInitializer::initOrder);
}

}  // namespace ZendrikSDK
