/*
 * Builds the ad canvas once and then, frame by frame, copies the network's state onto it. Attach
 * creates a root object that outlives scene loads and remembers it weakly; Awake builds the
 * widgets under it, and Update first advances AdMediation with the game time, then calls Refresh.
 * Refresh reads an AdView and switches the banner and the full-screen part on or off. Taps go the
 * other way, from the buttons straight to AdMediation, so the overlay itself decides nothing about
 * an ad.
 */
#include "platform/ads/AdOverlay.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdNetworkCore.h"
#include "platform/ads/AdTypes.h"

using namespace Engine;

namespace Platform {
namespace {

// The shared handle is weak, so it does not keep a destroyed overlay alive; Current checks it
// before handing it out.
WeakRef<AdOverlay>& Held() {
    static WeakRef<AdOverlay> held;
    return held;
}

constexpr Color BACKDROP{0.05f, 0.05f, 0.08f, 0.92f};
constexpr Color CARD{0.97f, 0.96f, 0.92f, 1.0f};
constexpr Color INK{0.12f, 0.12f, 0.16f, 1.0f};
constexpr Color ACCENT{0.95f, 0.62f, 0.10f, 1.0f};
constexpr Color BANNER{0.16f, 0.20f, 0.32f, 1.0f};

// Position is the offset from the anchor, a point of the parent, to the pivot, a point of the box,
// both as fractions of the size. With {0.5, 0} for both and position {0, 0} the box rests on the
// middle of the parent's bottom edge.
GameObject* Box(const char* name, Transform* parent, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rect = go->AddComponent<UIRect>();
    rect->anchor = anchor;
    rect->pivot = pivot;
    rect->anchoredPosition = position;
    rect->size = size;
    return go;
}

Text* Label(const char* name, Transform* parent, Vector2 position, Vector2 size, std::string text, int fontSize,
            Color color, bool bold) {
    GameObject* go = Box(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    auto* t = go->AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    t->bold = bold;
    t->alignment = TextAnchor::MiddleCenter;
    return t;
}

}  // namespace

// Asks Current first, so a repeated call returns the same overlay. Without a World there is
// nothing to create it in, and the caller gets null.
AdOverlay* AdOverlay::Attach() {
    if (AdOverlay* existing = Current()) return existing;
    if (!World::CurrentOrNull()) return nullptr;
    GameObject* root = GameObject::Create("AdOverlay");
    GameObject::DontDestroyOnLoad(root);
    auto* overlay = root->AddComponent<AdOverlay>();
    Held() = overlay;
    return overlay;
}

AdOverlay* AdOverlay::Current() {
    AdOverlay* o = Held().Get();
    // One of an earlier World (a finished test) does not count.
    return (o && World::CurrentOrNull() && o->gameObject && !o->IsDestroyed()) ? o : nullptr;
}

void AdOverlay::Awake() {
    gameObject->AddComponent<Canvas>()->sortingOrder = SORTING_ORDER;
    Transform* root = transform;

    banner = Box("adBanner", root, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 0},
                 {720.0f, static_cast<float>(AdNetworkCore::BANNER_HEIGHT)});
    banner->AddComponent<Image>()->color = BANNER;
    banner->AddComponent<Button>()->onClick.AddListener([] { AdMediation::AdTapped(true); });
    Label("adBannerText", banner->transform, {0, 0}, {700, 90}, "Advertisement", 30, Color::White(), true);

    // The backdrop takes every touch, so the game below cannot be played
    // while an ad is up (it keeps running).
    screen = Box("adScreen", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {720, 1280});
    screen->AddComponent<Image>()->color = BACKDROP;
    GameObject* card = Box("adCard", screen->transform, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 820});
    card->AddComponent<Image>()->color = CARD;
    card->AddComponent<Button>()->onClick.AddListener([] { AdMediation::AdTapped(false); });
    GameObject* stripe = Box("adStripe", card->transform, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {600, 24});
    stripe->AddComponent<Image>()->color = ACCENT;
    Label("adTitle", card->transform, {0, 300}, {560, 90}, "Advertisement", 56, INK, true);
    kindText = Label("adKind", card->transform, {0, 200}, {560, 60}, "", 34, INK, false);
    countdownText = Label("adCountdown", card->transform, {0, 0}, {560, 220}, "", 160, ACCENT, true);
    hintText = Label("adHint", card->transform, {0, -220}, {560, 60}, "", 30, INK, false);
    Label("adFooter", card->transform, {0, -330}, {560, 50}, "Tap the card to visit the advertiser", 24,
          {0.4f, 0.4f, 0.45f, 1.0f}, false);

    // Anchor and pivot are both the top right corner and the offset points inward, so in the 720
    // wide screen box the control spans x 600 to 696.
    GameObject* close = Box("adClose", screen->transform, {1.0f, 1.0f}, {1.0f, 1.0f}, {-24, -24}, {96, 96});
    close->AddComponent<Image>()->color = {0.9f, 0.9f, 0.9f, 1.0f};
    close->AddComponent<Button>()->onClick.AddListener([] { AdMediation::CloseTapped(); });
    Label("adCloseText", close->transform, {0, 0}, {96, 96}, "X", 52, INK, true);

    // Must come last, because Refresh uses the banner, screen and text pointers set above.
    Refresh();
}

void AdOverlay::Update() {
    AdMediation::Tick(Time::GameTimeExact());
    Refresh();
}

void AdOverlay::Refresh() {
    const AdView view = AdMediation::View();
    if (banner->ActiveSelf() != view.bannerVisible) banner->SetActive(view.bannerVisible);
    const bool full = view.fullscreenType != AdTypes::NONE;
    if (screen->ActiveSelf() != full) screen->SetActive(full);
    if (!full) {
        // Forgets the last ad, so the next one writes its texts even if it has the same type and
        // second.
        shownType = shownSeconds = -1;
        return;
    }
    // Rounds up, so 2.3 s left reads 3. The small subtraction absorbs rounding error: 3.0000001
    // gives 3, not 4.
    const int seconds = static_cast<int>(std::ceil(view.remaining - 1e-6));
    // Update comes here every frame, but the texts change only with the whole second or the type
    // of ad.
    if (seconds == shownSeconds && view.fullscreenType == shownType) return;
    shownSeconds = seconds;
    shownType = view.fullscreenType;
    const bool video = view.fullscreenType == AdTypes::REWARDED_VIDEO;
    kindText->SetText(video ? "Rewarded video" : "Interstitial");
    countdownText->SetText(std::to_string(seconds));
    if (video) hintText->SetText(seconds > 0 ? "Reward in " + std::to_string(seconds) + " s" : "Reward earned");
    else hintText->SetText(seconds > 0 ? "Closes in " + std::to_string(seconds) + " s" : "Closing");
}

}  // namespace Platform
