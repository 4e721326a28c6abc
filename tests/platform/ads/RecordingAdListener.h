/*
 * Implements the three ad listener interfaces in one object and turns each callback into a record
 * in arrival order. Callbacks may arrive on another thread while the test reads, so the one list
 * is guarded by a mutex and handed out as copies.
 */
#pragma once
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/IBannerAdListener.h"
#include "platform/ads/IInterstitialAdListener.h"
#include "platform/ads/IRewardedVideoAdListener.h"

namespace Platform::Testing {

/// Receives every ad callback and remembers its name, argument and thread.
class RecordingAdListener : public IRewardedVideoAdListener, public IInterstitialAdListener, public IBannerAdListener {
public:
    struct Seen {
        std::string name;
        // The callback's bool argument, either precache or finished. Callbacks without one store
        // false, so there it says nothing.
        bool flag;
        std::thread::id thread;
    };

    // The copy is complete before the lock is released, so the caller can walk it while more
    // callbacks arrive.
    std::vector<Seen> All() const {
        std::lock_guard lock(mutex);
        return seen;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        // Locking is left to All, since the mutex is not recursive and taking it here as well
        // would deadlock.
        for (const auto& s : All()) out.push_back(s.name);
        return out;
    }

    void onRewardedVideoLoaded(bool precache) override { Add("onRewardedVideoLoaded", precache); }
    void onRewardedVideoFailedToLoad() override { Add("onRewardedVideoFailedToLoad"); }
    void onRewardedVideoShowFailed() override { Add("onRewardedVideoShowFailed"); }
    void onRewardedVideoShown() override { Add("onRewardedVideoShown"); }
    // The two arguments are dropped, so a test can check that the video finished but not what was
    // passed with it.
    void onRewardedVideoFinished(double, std::string) override { Add("onRewardedVideoFinished"); }
    void onRewardedVideoClosed(bool finished) override { Add("onRewardedVideoClosed", finished); }
    void onRewardedVideoExpired() override { Add("onRewardedVideoExpired"); }
    void onRewardedVideoClicked() override { Add("onRewardedVideoClicked"); }
    void onInterstitialLoaded(bool precache) override { Add("onInterstitialLoaded", precache); }
    void onInterstitialFailedToLoad() override { Add("onInterstitialFailedToLoad"); }
    void onInterstitialShowFailed() override { Add("onInterstitialShowFailed"); }
    void onInterstitialShown() override { Add("onInterstitialShown"); }
    void onInterstitialClosed() override { Add("onInterstitialClosed"); }
    void onInterstitialClicked() override { Add("onInterstitialClicked"); }
    void onInterstitialExpired() override { Add("onInterstitialExpired"); }
    // The int argument is not kept; the flag is the precache one.
    void onBannerLoaded(int, bool precache) override { Add("onBannerLoaded", precache); }
    void onBannerFailedToLoad() override { Add("onBannerFailedToLoad"); }
    void onBannerShown() override { Add("onBannerShown"); }
    void onBannerClicked() override { Add("onBannerClicked"); }
    void onBannerExpired() override { Add("onBannerExpired"); }

private:
    void Add(const char* name, bool flag = false) {
        std::lock_guard lock(mutex);
        // Runs inside the callback, so the id is that of the thread that delivered it.
        seen.push_back({name, flag, std::this_thread::get_id()});
    }
    // Mutable because the const readers have to lock it too.
    mutable std::mutex mutex;
    std::vector<Seen> seen;
};

}  // namespace Platform::Testing
