/*
 * Simulates an ad network whose loads take time, may fail and report back through callbacks. Calls
 * change the slots and the screen under `mutex`, and in automatic mode put timed work into the
 * `pending` heap. Tick moves the clock, ends a full-screen ad whose time is up and has the SDK
 * thread run the due work, or runs it itself in a build without threads. In scripted mode no work
 * is queued and callbacks run on the calling thread. Receivers are guarded by a second lock,
 * `deliverMutex`, and are called with `mutex` released so that they can call back into the
 * network.
 */
#include "platform/ads/AdNetworkCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/threading/ThreadSupport.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/IBannerAdListener.h"
#include "platform/ads/IInterstitialAdListener.h"
#include "platform/ads/IRewardedVideoAdListener.h"

namespace Platform {
namespace {

// A main thread waiting for the SDK thread gives up after this long, so a
// receiver that blocks cannot hang the game.
constexpr auto DELIVERY_WAIT = std::chrono::seconds(2);

// Checks the form only. Initialize warns about a key that fails and carries on.
bool IsAppKey(const std::string& key) {
    return key.size() == 48 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

const char* FormatName(int format) {
    // Indexed by the format constants, like the callback tables below, so the order interstitial,
    // banner, rewarded video must match them. There is no range check: the -1 of
    // FullscreenOrBannerFormat must not get here.
    static const char* NAMES[] = {"interstitial", "banner", "rewardedVideo"};
    return NAMES[format];
}

AdCallback LoadedCallback(int format) {
    static const AdCallback C[] = {AdCallback::InterstitialLoaded, AdCallback::BannerLoaded,
                                   AdCallback::RewardedVideoLoaded};
    return C[format];
}
AdCallback FailedCallback(int format) {
    static const AdCallback C[] = {AdCallback::InterstitialFailedToLoad, AdCallback::BannerFailedToLoad,
                                   AdCallback::RewardedVideoFailedToLoad};
    return C[format];
}
AdCallback ShownCallback(int format) {
    static const AdCallback C[] = {AdCallback::InterstitialShown, AdCallback::BannerShown,
                                   AdCallback::RewardedVideoShown};
    return C[format];
}
AdCallback ExpiredCallback(int format) {
    static const AdCallback C[] = {AdCallback::InterstitialExpired, AdCallback::BannerExpired,
                                   AdCallback::RewardedVideoExpired};
    return C[format];
}
AdCallback ClickedCallback(int format) {
    static const AdCallback C[] = {AdCallback::InterstitialClicked, AdCallback::BannerClicked,
                                   AdCallback::RewardedVideoClicked};
    return C[format];
}

// The standard heap functions keep the largest element in front, so this comparison is reversed to
// bring the earliest due time there. Equal times fall back to the order of asking: of two items
// due at 5.0 with orders 3 and 4, order 3 runs first.
bool HeapAfter(const auto& a, const auto& b) { return a.due != b.due ? a.due > b.due : a.order > b.order; }

}  // namespace

AdNetworkCore& AdNetworkCore::Get() {
    static AdNetworkCore core;
    return core;
}

// The thread must be joined before the members it uses are destroyed; destroying a joinable
// std::thread would end the program.
AdNetworkCore::~AdNetworkCore() { StopThread(); }

// The result has a fixed order whatever the flags look like, and with it the order in which loads
// start and callbacks go out when one call names several formats.
std::vector<int> AdNetworkCore::FormatsOf(int adTypes) {
    std::vector<int> out;
    if (AdTypes::HasInterstitial(adTypes)) out.push_back(INTERSTITIAL_FORMAT);
    if (AdTypes::HasBanner(adTypes)) out.push_back(BANNER_FORMAT);
    if (AdTypes::HasRewardedVideo(adTypes)) out.push_back(REWARDED_FORMAT);
    return out;
}

// Picks the one format that a question or a Show is about. With interstitial and rewarded flags
// together only the rewarded slot counts, so IsLoaded is false when just the interstitial is
// loaded. Gives -1 when no known flag is set.
int AdNetworkCore::FullscreenOrBannerFormat(int adTypes) {
    if (AdTypes::HasRewardedVideo(adTypes)) return REWARDED_FORMAT;
    if (AdTypes::HasInterstitial(adTypes)) return INTERSTITIAL_FORMAT;
    if (AdTypes::HasBanner(adTypes)) return BANNER_FORMAT;
    return -1;
}

// True when Initialize has run and its types included this format. The caller holds `mutex`.
bool AdNetworkCore::FormatReady(int format) const {
    if (!initialized) return false;
    for (int f : FormatsOf(initializedTypes))
        if (f == format) return true;
    return false;
}

void AdNetworkCore::Reset(const AdSettings& newSettings) {
    // Comes first so that no SDK work runs while the state is cleared, and without `mutex`, which
    // StopThread takes itself. Because the thread is joined, Reset must not be called from a
    // callback on the SDK thread.
    StopThread();
    {
        // Receivers belong to `deliverMutex`, so this waits for a callback in progress. The scope
        // ends before `mutex` is taken, so the two locks are not held together.
        std::lock_guard dl(deliverMutex);
        bannerListener = nullptr;
        interstitialListener = nullptr;
        rewardedListener = nullptr;
    }
    Lock lock(mutex);
    settings = newSettings;
    // The same seed gives the same series of draws, so equal settings and equal calls repeat the
    // same fills and failures.
    rng.seed(settings.seed);
    initialized = false;
    initializedTypes = 0;
    hasConsent = false;
    for (Slot& s : slots) s = {};
    bannerVisible = false;
    screen = {};
    clock = 0.0;
    pending.clear();
    // A load asked for before the reset carries the old number, and FinishLoad drops it instead of
    // filling a slot of the new state.
    ++generation;
    // Equal counters mean no tick is outstanding, so a newly started thread goes to sleep at once.
    tickRequested = tickDone = 0;
    journal.Clear();
}

AdSettings AdNetworkCore::Settings() const {
    std::lock_guard lock(mutex);
    return settings;
}

void AdNetworkCore::Initialize(const std::string& appKey, int adTypes, bool hasConsent) {
    // Recorded before the check below, so a second call that is ignored still shows in the
    // journal.
    journal.RecordCall("Initialize", adTypes, hasConsent ? "consent=true" : "consent=false");
    Lock lock(mutex);
    if (initialized) {
        Engine::Debug::LogWarning("ad mediation: initialised again; the second call is ignored");
        return;
    }
    if (!IsAppKey(appKey))
        Engine::Debug::LogWarning("ad mediation: the app key \"" + appKey +
                                  "\" is not 48 lower-case hexadecimal characters; a real network would serve nothing");
    else if (appKey.find_first_not_of('0') == std::string::npos)
        Engine::Debug::LogWarning("ad mediation: the app key is the all-zero placeholder (the build did not set one)");
    initialized = true;
    initializedTypes = adTypes;
    this->hasConsent = hasConsent;
    Engine::Debug::Log("ad mediation: initialised for types " + std::to_string(adTypes) + " (" +
                       (settings.mode == AdMode::Scripted ? "scripted" : "automatic") + ")");
    // Scripted mode needs no thread, as its callbacks run on the caller's thread.
    if (settings.mode == AdMode::Automatic) StartThreadLocked();
    // Formats left out of adTypes do not load, even with automatic caching on.
    for (int f : FormatsOf(adTypes))
        if (slots[f].autoCache && !slots[f].loading && !slots[f].loaded) StartLoadLocked(f, settings.loadDelay);
}

bool AdNetworkCore::IsInitialized() const {
    std::lock_guard lock(mutex);
    return initialized;
}

void AdNetworkCore::SetListener(IBannerAdListener* listener) {
    journal.RecordCall("SetBannerCallbacks");
    // DeliverNow holds this lock for the whole callback, so a change from another thread waits
    // until the running callback has returned.
    std::lock_guard dl(deliverMutex);
    bannerListener = listener;
}

void AdNetworkCore::SetListener(IInterstitialAdListener* listener) {
    journal.RecordCall("SetInterstitialCallbacks");
    std::lock_guard dl(deliverMutex);
    interstitialListener = listener;
}

void AdNetworkCore::SetListener(IRewardedVideoAdListener* listener) {
    journal.RecordCall("SetRewardedVideoCallbacks");
    std::lock_guard dl(deliverMutex);
    rewardedListener = listener;
}

// A slot is emptied only if it still holds the given receiver, so an object going away cannot
// remove one that was set after it. A null argument leaves its slot alone.
void AdNetworkCore::RemoveListeners(IBannerAdListener* banner, IInterstitialAdListener* interstitial,
                                    IRewardedVideoAdListener* rewarded) {
    std::lock_guard dl(deliverMutex);
    if (banner && bannerListener == banner) bannerListener = nullptr;
    if (interstitial && interstitialListener == interstitial) interstitialListener = nullptr;
    if (rewarded && rewardedListener == rewarded) rewardedListener = nullptr;
}

void AdNetworkCore::SetAutoCache(int adTypes, bool autoCache) {
    journal.RecordCall("SetAutoCache", adTypes, autoCache ? "on" : "off");
    Lock lock(mutex);
    for (int f : FormatsOf(adTypes)) {
        // Kept even before Initialize, which then starts the load. Switching off does not cancel a
        // load under way; it only stops the follow-up loads.
        slots[f].autoCache = autoCache;
        if (autoCache && FormatReady(f) && !slots[f].loading && !slots[f].loaded)
            StartLoadLocked(f, settings.loadDelay);
    }
}

bool AdNetworkCore::IsLoaded(int adTypes) const {
    journal.RecordCall("IsLoaded", adTypes);
    std::lock_guard lock(mutex);
    const int f = FullscreenOrBannerFormat(adTypes);
    return f >= 0 && slots[f].loaded;
}

bool AdNetworkCore::IsPrecache(int adTypes) const {
    journal.RecordCall("IsPrecache", adTypes);
    std::lock_guard lock(mutex);
    const int f = FullscreenOrBannerFormat(adTypes);
    return f >= 0 && slots[f].loaded && slots[f].precache;
}

bool AdNetworkCore::HoldsPrecache(int adTypes) const {
    std::lock_guard lock(mutex);
    const int f = FullscreenOrBannerFormat(adTypes);
    return f >= 0 && slots[f].loaded && slots[f].precache;
}

void AdNetworkCore::Cache(int adTypes) {
    journal.RecordCall("Cache", adTypes);
    Lock lock(mutex);
    for (int f : FormatsOf(adTypes)) {
        const Slot& s = slots[f];
        // A precache ad on hand is replaced by a full one when it arrives.
        if (FormatReady(f) && !s.loading && !(s.loaded && !s.precache)) StartLoadLocked(f, settings.loadDelay);
    }
}

bool AdNetworkCore::Show(int adTypes, const std::string& placement) {
    journal.RecordCall("Show", adTypes, placement);
    Lock lock(mutex);
    const int f = FullscreenOrBannerFormat(adTypes);
    // Nothing to show is reported by the return value alone; no show-failed callback goes out,
    // unlike the case of a busy screen below.
    if (f < 0 || !FormatReady(f) || !slots[f].loaded) return false;
    std::vector<Delivery> out;
    if (f == BANNER_FORMAT) {
        // Showing a banner that is already visible succeeds without a second callback. The banner
        // also stays loaded, while a full-screen ad is used up by its showing.
        if (!bannerVisible) out.push_back({AdCallback::BannerShown});
        bannerVisible = true;
    } else {
        if (screen.active) {  // one full-screen ad at a time
            // The loaded ad stays in its slot, so the same Show can succeed once the screen is
            // free.
            Emit(lock,
                 {{f == REWARDED_FORMAT ? AdCallback::RewardedVideoShowFailed : AdCallback::InterstitialShowFailed}});
            return false;
        }
        // Emptied before StartLoadLocked below, so that the slot is free for the next ad while
        // this one is described by `screen`.
        slots[f].loaded = false;
        slots[f].precache = false;
        // The start is the clock of the last Tick, not the exact moment of the call.
        screen = {true, f, clock, f == REWARDED_FORMAT ? settings.videoSeconds : settings.interstitialSeconds};
        out.push_back({ShownCallback(f)});
        // The next one starts loading while this one plays, as networks do.
        if (slots[f].autoCache && !slots[f].loading) StartLoadLocked(f, settings.loadDelay);
    }
    // Comes after the state changes because in scripted mode Emit releases the lock and the
    // receiver may look at the new state.
    Emit(lock, std::move(out));
    return true;
}

void AdNetworkCore::Hide(int adTypes) {
    journal.RecordCall("Hide", adTypes);
    std::lock_guard lock(mutex);
    // The slot stays loaded, so a later Show brings the banner back without a new load. Flags for
    // full-screen ads have no effect here.
    if (AdTypes::HasBanner(adTypes)) bannerVisible = false;
}

bool AdNetworkCore::CanShow(int adTypes) const {
    journal.RecordCall("CanShow", adTypes);
    std::lock_guard lock(mutex);
    const int f = FullscreenOrBannerFormat(adTypes);
    // Like a network: an ad on hand can be asked for even while another is
    // on screen (that show then fails).
    return f >= 0 && FormatReady(f) && slots[f].loaded;
}

// The caller holds `mutex` and has checked that no load is under way for the format; the `loading`
// flag set here is what later callers check.
void AdNetworkCore::StartLoadLocked(int format, double delay) {
    slots[format].loading = true;
    if (settings.mode == AdMode::Scripted) return;  // the script completes it
    // Copied now so that the queued work can tell whether a Reset came in between.
    const std::uint64_t gen = generation;
    // A load never finishes in the tick that asked for it: with a zero delay
    // and no fill, a retry in the same tick would loop without end.
    Push(
        clock + delay, [this, format, gen] { FinishLoad(format, gen); }, tickRequested + 1);
}

// Runs as queued work with no lock held, and decides the outcome of one load by chance.
void AdNetworkCore::FinishLoad(int format, std::uint64_t gen) {
    Lock lock(mutex);
    if (gen != generation) return;
    Slot& s = slots[format];
    s.loading = false;
    // The draw lies from 0 up to but not including 1. With a fillRate of 0.8 a draw of 0.35 fills
    // and 0.92 fails; a rate of 0 never fills.
    const bool filled = std::uniform_real_distribution<double>(0.0, 1.0)(rng) < settings.fillRate;
    Delivery d{FailedCallback(format)};
    if (filled) {
        // A load that replaces a precache ad brings a full one, without drawing a second number.
        // Otherwise a held precache ad could be swapped for another one again and again.
        const bool upgrade = s.loaded && s.precache;
        const bool precache =
            !upgrade && std::uniform_real_distribution<double>(0.0, 1.0)(rng) < settings.precacheShare;
        s.loaded = true;
        s.precache = precache;
        d = {LoadedCallback(format), precache};
        // With automatic caching a precache ad is only a stopgap: the next load starts at once,
        // and `loaded` stays true meanwhile so the ad can be shown.
        if (precache && s.autoCache) StartLoadLocked(format, settings.loadDelay);
    } else if (s.autoCache && !(s.loaded && !s.precache)) {
        // A failed load leaves a precache ad in its slot and tries again after the retry delay.
        // Without automatic caching nothing more happens until Cache is called.
        StartLoadLocked(format, settings.retryDelay);
    }
    Engine::Debug::Log(std::string("ad mediation: ") + FormatName(format) +
                       (filled ? (s.precache ? " loaded (precache)" : " loaded") : " failed to load"));
    // The receiver may call Show or Cache from inside the callback, and those take `mutex`.
    lock.unlock();
    DeliverNow(d);
}

// Only collects the callbacks; the caller sends them once the state is consistent. A rewarded
// video seen to the end gives Finished and then Closed with true, one cut short just Closed with
// false. An interstitial gives the same Closed either way.
void AdNetworkCore::EndFullscreenLocked(bool toTheEnd, std::vector<Delivery>& out) {
    if (!screen.active) return;
    screen.active = false;
    if (screen.format == REWARDED_FORMAT) {
        if (toTheEnd) out.push_back({AdCallback::RewardedVideoFinished});
        out.push_back({AdCallback::RewardedVideoClosed, toTheEnd});
    } else {
        out.push_back({AdCallback::InterstitialClosed});
    }
}

void AdNetworkCore::Tick(double gameTime) {
    Lock lock(mutex);
    // Set in scripted mode too, since Show takes its start time and View its remaining time from
    // it.
    clock = gameTime;
    if (settings.mode == AdMode::Scripted || (!sdkThread.joinable() && !inlineSdk)) return;
    // The small tolerance absorbs rounding: as doubles, 0.1 + 0.2 is slightly more than 0.3, and
    // without it an ad could stay up one frame longer. It must come before the look at `pending`
    // below, so that the closing callbacks it queues go out in this same tick.
    if (screen.active && clock >= screen.start + screen.length - 1e-9) {
        std::vector<Delivery> out;
        EndFullscreenLocked(true, out);
        Emit(lock, std::move(out));
    }
    // With nothing due the SDK thread is not woken and the frame does not wait. The front of the
    // heap is the earliest item, so one look is enough.
    if (pending.empty() || pending.front().due > clock + 1e-9) return;
    const std::uint64_t mine = ++tickRequested;
    if (inlineSdk) {
        // No threads in this build: the SDK's work runs here, the same work in the same order.
        inlineTickRunning = true;
        RunDueLocked(lock, mine);
        inlineTickRunning = false;
        tickDone = mine;
        return;
    }
    workCv.notify_all();
    // Waiting keeps the callbacks of a tick within its frame. The wait gives up `mutex`, which the
    // SDK thread and any receiver calling back need. After a timeout the work carries on and just
    // finishes in a later frame.
    if (!doneCv.wait_for(lock, DELIVERY_WAIT, [&] { return tickDone >= mine || stopping; }))
        Engine::Debug::LogWarning("ad mediation: a callback receiver took longer than 2 s; not waiting any more");
}

AdView AdNetworkCore::View() const {
    std::lock_guard lock(mutex);
    AdView v;
    v.bannerVisible = bannerVisible && slots[BANNER_FORMAT].loaded;
    if (screen.active) {
        v.fullscreenType = screen.format == REWARDED_FORMAT ? AdTypes::REWARDED_VIDEO : AdTypes::INTERSTITIAL;
        v.length = screen.length;
        // Kept from going below zero. An ad of 15 s started at 10.0 has 3 s left when the clock is
        // 22.0.
        v.remaining = std::max(0.0, screen.start + screen.length - clock);
    }
    return v;
}

void AdNetworkCore::CloseFullscreen() {
    Lock lock(mutex);
    if (!screen.active) return;
    // The close control ends an ad early, even in the frame it would have ended.
    const bool toTheEnd = settings.mode == AdMode::Automatic && clock >= screen.start + screen.length - 1e-9;
    std::vector<Delivery> out;
    EndFullscreenLocked(toTheEnd, out);
    Emit(lock, std::move(out));
}

void AdNetworkCore::ClickAd(bool banner) {
    Lock lock(mutex);
    // A tap on something that is no longer shown leaves -1 and is dropped without a callback.
    int f = -1;
    if (banner && bannerVisible) f = BANNER_FORMAT;
    else if (!banner && screen.active) f = screen.format;
    if (f < 0) return;
    Emit(lock, {{ClickedCallback(f)}});
}

// Ends the ad only if the one on screen has the given format, and says whether it did. The
// callbacks run on the caller's thread before it returns, in either mode.
bool AdNetworkCore::EndFullscreen(int format, bool toTheEnd) {
    Lock lock(mutex);
    if (!screen.active || screen.format != format) return false;
    std::vector<Delivery> out;
    EndFullscreenLocked(toTheEnd, out);
    lock.unlock();
    for (const Delivery& d : out) DeliverNow(d);
    return true;
}

// Fills the slots directly, whether or not a load was asked for. The slots are changed under one
// lock before the first callback, so a receiver sees the formats of this call loaded together.
void AdNetworkCore::CompleteLoad(int adTypes, bool precache) {
    Lock lock(mutex);
    std::vector<Delivery> out;
    for (int f : FormatsOf(adTypes)) {
        slots[f].loading = false;
        slots[f].loaded = true;
        slots[f].precache = precache;
        out.push_back({LoadedCallback(f), precache});
    }
    lock.unlock();
    for (const Delivery& d : out) DeliverNow(d);
}

// An ad already in the slot stays there; only the request is over.
void AdNetworkCore::FailLoad(int adTypes) {
    Lock lock(mutex);
    std::vector<Delivery> out;
    for (int f : FormatsOf(adTypes)) {
        slots[f].loading = false;
        out.push_back({FailedCallback(f)});
    }
    lock.unlock();
    for (const Delivery& d : out) DeliverNow(d);
}

// Takes the ad out of its slot, and the banner off the screen. A full-screen ad already playing
// lives in `screen` and goes on.
void AdNetworkCore::Expire(int adTypes) {
    Lock lock(mutex);
    std::vector<Delivery> out;
    for (int f : FormatsOf(adTypes)) {
        slots[f].loaded = false;
        slots[f].precache = false;
        if (f == BANNER_FORMAT) bannerVisible = false;
        out.push_back({ExpiredCallback(f)});
    }
    lock.unlock();
    for (const Delivery& d : out) DeliverNow(d);
}

// Sends the callback alone; slots and screen stay as they are.
void AdNetworkCore::Deliver(AdCallback callback, bool flag) { DeliverNow({callback, flag}); }

// The caller holds `mutex` on entry and again on return. Automatic mode queues the callbacks as
// due now, and the SDK work of a tick sends them. Scripted mode sends them here with the lock
// released, so the state may have changed when this returns and nothing read before it should be
// relied on.
void AdNetworkCore::Emit(Lock& lock, std::vector<Delivery> deliveries) {
    if (deliveries.empty()) return;
    if (settings.mode == AdMode::Automatic) {
        for (Delivery& d : deliveries) Push(clock, [this, d] { DeliverNow(d); });
        return;
    }
    lock.unlock();
    for (const Delivery& d : deliveries) DeliverNow(d);
    lock.lock();
}

// The caller holds `mutex`. `earliestTick` is the first tick that may run the work, however early
// it is due. Nothing is woken here, as work waits for a Tick.
void AdNetworkCore::Push(double due, std::function<void()> work, std::uint64_t earliestTick) {
    pending.push_back({due, order++, std::move(work), earliestTick});
    std::push_heap(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return HeapAfter(a, b); });
}

std::string AdNetworkCore::ThreadName() const {
    // Tested before the main thread, because in a build without threads the SDK's work runs there.
    if (std::this_thread::get_id() == sdkThreadId || inlineTickRunning) return "sdk";
    if (Engine::MainThreadDispatcher::IsMainThread()) return "main";
    return "other";
}

// Calls one receiver and must be entered without `mutex`. `deliverMutex` is held throughout, so
// callbacks from different threads go one at a time and a receiver cannot be removed by another
// thread in the middle of its call.
void AdNetworkCore::DeliverNow(const Delivery& d) {
    std::lock_guard dl(deliverMutex);
    const std::string name(AdCallbackName(d.callback));
    auto* rewarded = rewardedListener;
    auto* interstitial = interstitialListener;
    auto* banner = bannerListener;
    // Relies on the order of AdCallback: rewarded values up to RewardedVideoClicked, then
    // interstitial ones up to InterstitialExpired, then banner ones. A new value must go inside
    // its group, or the wrong pointer is tested before the call below.
    const bool hasReceiver = d.callback <= AdCallback::RewardedVideoClicked  ? rewarded != nullptr
                             : d.callback <= AdCallback::InterstitialExpired ? interstitial != nullptr
                                                                             : banner != nullptr;
    std::string args;
    switch (d.callback) {
        case AdCallback::RewardedVideoLoaded:
        case AdCallback::InterstitialLoaded: args = d.flag ? "precache=true" : "precache=false"; break;
        case AdCallback::BannerLoaded:
            args = "height=" + std::to_string(BANNER_HEIGHT) + (d.flag ? ", precache=true" : ", precache=false");
            break;
        case AdCallback::RewardedVideoFinished: args = "amount=1, name=" + std::string(REWARD_NAME); break;
        case AdCallback::RewardedVideoClosed: args = d.flag ? "finished=true" : "finished=false"; break;
        default: break;
    }
    // Without a receiver nothing was delivered, so the journal gets no entry.
    if (!hasReceiver) {
        Engine::Debug::Log("ad mediation: " + name + " has no receiver");
        return;
    }
    // Recorded before the call, so the entry exists even if the receiver throws, and comes before
    // whatever calls the receiver makes.
    journal.RecordCallback(name, args, ThreadName());
    try {
        switch (d.callback) {
            case AdCallback::RewardedVideoLoaded: rewarded->onRewardedVideoLoaded(d.flag); break;
            case AdCallback::RewardedVideoFailedToLoad: rewarded->onRewardedVideoFailedToLoad(); break;
            case AdCallback::RewardedVideoShowFailed: rewarded->onRewardedVideoShowFailed(); break;
            case AdCallback::RewardedVideoShown: rewarded->onRewardedVideoShown(); break;
            case AdCallback::RewardedVideoFinished:
                rewarded->onRewardedVideoFinished(REWARD_AMOUNT, REWARD_NAME);
                break;
            case AdCallback::RewardedVideoClosed: rewarded->onRewardedVideoClosed(d.flag); break;
            case AdCallback::RewardedVideoExpired: rewarded->onRewardedVideoExpired(); break;
            case AdCallback::RewardedVideoClicked: rewarded->onRewardedVideoClicked(); break;
            case AdCallback::InterstitialLoaded: interstitial->onInterstitialLoaded(d.flag); break;
            case AdCallback::InterstitialFailedToLoad: interstitial->onInterstitialFailedToLoad(); break;
            case AdCallback::InterstitialShowFailed: interstitial->onInterstitialShowFailed(); break;
            case AdCallback::InterstitialShown: interstitial->onInterstitialShown(); break;
            case AdCallback::InterstitialClosed: interstitial->onInterstitialClosed(); break;
            case AdCallback::InterstitialClicked: interstitial->onInterstitialClicked(); break;
            case AdCallback::InterstitialExpired: interstitial->onInterstitialExpired(); break;
            case AdCallback::BannerLoaded: banner->onBannerLoaded(BANNER_HEIGHT, d.flag); break;
            case AdCallback::BannerFailedToLoad: banner->onBannerFailedToLoad(); break;
            case AdCallback::BannerShown: banner->onBannerShown(); break;
            case AdCallback::BannerClicked: banner->onBannerClicked(); break;
            case AdCallback::BannerExpired: banner->onBannerExpired(); break;
        }
    } catch (const std::exception& e) {
        // An exception must not end the SDK thread (that would end the app).
        Engine::Debug::LogError("ad mediation: receiver of " + name + " threw: " + e.what());
    } catch (...) {
        Engine::Debug::LogError("ad mediation: receiver of " + name + " threw");
    }
}

void AdNetworkCore::StartThreadLocked() {
    // Either kind of running SDK counts as started, so a second call changes nothing.
    if (sdkThread.joinable() || inlineSdk) return;
    stopping = false;
    if (!Engine::ThreadSupport::Available()) {
        inlineSdk = true;
        return;
    }
    sdkThread = std::thread([this] { ThreadMain(); });
    // The caller still holds `mutex`, which ThreadMain takes first, so the id is in place before
    // the thread runs any work.
    sdkThreadId = sdkThread.get_id();
}

void AdNetworkCore::StopThread() {
    std::thread t;
    {
        std::lock_guard lock(mutex);
        inlineSdk = false;
        // No thread was started, or it was already stopped, so calling this again is harmless.
        if (!sdkThread.joinable()) return;
        stopping = true;
        // Moved out under the lock, after which `sdkThread` is no longer joinable and a second
        // StopThread returns early.
        t = std::move(sdkThread);
    }
    workCv.notify_all();
    // Also wakes a Tick waiting on another thread, which would otherwise sit out its full wait.
    doneCv.notify_all();
    // Joined without `mutex`, because the thread needs it to wake up, see `stopping` and leave.
    t.join();
    std::lock_guard lock(mutex);
    sdkThreadId = {};
    stopping = false;
}

void AdNetworkCore::ThreadMain() {
    Lock lock(mutex);
    for (;;) {
        workCv.wait(lock, [&] { return stopping || tickRequested > tickDone; });
        if (stopping) break;
        // Copied because the lock is released while work runs and another Tick may come in. If
        // tick 8 arrives during the work of tick 7, tickDone becomes 7 and the loop goes round
        // again for 8.
        const std::uint64_t target = tickRequested;
        RunDueLocked(lock, target);
        tickDone = target;
        doneCv.notify_all();
    }
}

// Runs the due work for the SDK thread or for an inline Tick. The lock is held on entry and on
// return but released around each item, so the loop looks at `stopping`, the heap and the clock
// afresh each time.
void AdNetworkCore::RunDueLocked(Lock& lock, std::uint64_t target) {
    std::vector<Pending> later;  // due, but asked for within this tick
    while (!stopping && !pending.empty() && pending.front().due <= clock + 1e-9) {
        std::pop_heap(pending.begin(), pending.end(),
                      [](const Pending& a, const Pending& b) { return HeapAfter(a, b); });
        // pop_heap has moved the earliest item to the back. It is taken out of the vector before
        // the lock is released, since other threads may push and move the elements.
        Pending p = std::move(pending.back());
        pending.pop_back();
        // A load that fails in tick 7 with a retry delay of 0 queues its retry for tick 8 at the
        // earliest. It is due, but with a target of 7 it is put aside; left in the heap it would
        // stay in front and this loop would not end.
        if (p.earliestTick > target) {
            later.push_back(std::move(p));
            continue;
        }
        lock.unlock();
        p.work();
        lock.lock();
    }
    // Put back with their old due time and order, so they keep their place for the next tick.
    // Doing this inside the loop would pick them up again.
    for (Pending& p : later) {
        pending.push_back(std::move(p));
        std::push_heap(pending.begin(), pending.end(),
                       [](const Pending& a, const Pending& b) { return HeapAfter(a, b); });
    }
}

void AdNetworkCore::UpdateConsent(bool consent) {
    journal.RecordCall("UpdateConsent", -1, consent ? "consent=true" : "consent=false");
    std::lock_guard lock(mutex);
    // Only stored and reported; loads under way are not touched. A value set before Initialize is
    // replaced by the one given there.
    hasConsent = consent;
}

bool AdNetworkCore::HasConsent() const {
    std::lock_guard lock(mutex);
    return hasConsent;
}

nlohmann::json AdNetworkCore::StateJson() const {
    // One lock for the whole dump, so slots, banner and screen belong to the same moment.
    std::lock_guard lock(mutex);
    nlohmann::json loaded = nlohmann::json::object();
    for (int f = 0; f < FORMAT_COUNT; ++f)
        loaded[FormatName(f)] = {{"loaded", slots[f].loaded},
                                 {"precache", slots[f].precache},
                                 {"loading", slots[f].loading},
                                 {"autoCache", slots[f].autoCache}};
    nlohmann::json j = {{"initialized", initialized},
                        {"consent", hasConsent},
                        {"settings", settings.ToJson()},
                        {"formats", loaded},
                        {"bannerVisible", bannerVisible}};
    // Null when no full-screen ad is up; the banner is reported separately above.
    j["onScreen"] = screen.active ? nlohmann::json(FormatName(screen.format)) : nlohmann::json(nullptr);
    return j;
}

}  // namespace Platform
