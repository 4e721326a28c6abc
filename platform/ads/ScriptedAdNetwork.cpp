/*
 * Forwards scripted commands to the AdNetworkCore that Get returns and holds no state itself, so
 * separate instances drive the same network.
 */
#include "platform/ads/ScriptedAdNetwork.h"

#include "platform/ads/AdNetworkCore.h"

namespace Platform {

void ScriptedAdNetwork::CompleteLoad(int adTypes, bool precache) {
    AdNetworkCore::Get().CompleteLoad(adTypes, precache);
}
void ScriptedAdNetwork::FailLoad(int adTypes) { AdNetworkCore::Get().FailLoad(adTypes); }
void ScriptedAdNetwork::Expire(int adTypes) { AdNetworkCore::Get().Expire(adTypes); }

// The format picks which full-screen ad to end, and true says it played out; CloseVideo passes
// false for the same format.
bool ScriptedAdNetwork::FinishVideo() {
    return AdNetworkCore::Get().EndFullscreen(AdNetworkCore::REWARDED_FORMAT, true);
}

bool ScriptedAdNetwork::CloseVideo() {
    return AdNetworkCore::Get().EndFullscreen(AdNetworkCore::REWARDED_FORMAT, false);
}

bool ScriptedAdNetwork::CloseInterstitial() {
    return AdNetworkCore::Get().EndFullscreen(AdNetworkCore::INTERSTITIAL_FORMAT, false);
}

void ScriptedAdNetwork::Deliver(AdCallback callback, bool flag) { AdNetworkCore::Get().Deliver(callback, flag); }

}  // namespace Platform
