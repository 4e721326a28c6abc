#pragma once
#include "platform/ads/AdCallback.h"

namespace Platform {

/// Direct control of the ad-mediation stand-in, meant for scripted mode
/// (AdMode::Scripted), where nothing loads or ends by itself. Every call
/// acts at once and delivers its callbacks on the calling thread, so a test
/// decides when and from which thread they arrive.
class ScriptedAdNetwork {
public:
    /// The ads of these types are loaded (precache or not); reports loaded.
    void CompleteLoad(int adTypes, bool precache = false);
    /// The pending loads of these types found no ad; reports failed to load.
    void FailLoad(int adTypes);
    /// The loaded ads of these types expired; reports expired.
    void Expire(int adTypes);
    /// The rewarded video on screen plays to its end: finished, then closed.
    /// False (and nothing delivered) when none is on screen.
    bool FinishVideo();
    /// The rewarded video on screen is closed early: closed only.
    bool CloseVideo();
    /// The interstitial on screen is closed.
    bool CloseInterstitial();
    /// Delivers one callback whatever the network's state (a stray or
    /// duplicate callback). `flag` is the callback's bool argument, if any.
    void Deliver(AdCallback callback, bool flag = false);
};

}  // namespace Platform
