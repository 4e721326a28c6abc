/*
 * Builds the privacy screens out of engine UI objects and carries the player's answers to Privacy
 * and PlayerData. ShowConsent and ShowChoices go through Get, which finds or makes one popup, and
 * then call Open. Awake builds the three pages; after that Open changes the page, and Refresh
 * makes the objects match page, chosen and resetProgress. The toggles change only chosen until
 * Done stores them. Downloads and deletions report through callbacks that hold a weak reference to
 * the popup, and the busy flag keeps the two from overlapping.
 */
#include "shell/privacy/PrivacyPopup.h"

#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "engine/render/Sprite.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "services/privacy/PlayerData.h"
#include "services/privacy/Privacy.h"
#include "shell/GameManager.h"

using namespace Engine;
using ZendrikSDK::ConsentPurpose;
using ZendrikSDK::ConsentState;
using ZendrikSDK::PlayerData;
using ZendrikSDK::Privacy;

namespace {

// A weak reference, so this static does not keep the popup alive: the popup belongs to its World,
// and Get has to check it before each use.
WeakRef<PrivacyPopup>& Held() {
    static WeakRef<PrivacyPopup> held;
    return held;
}

// The game's popup palette (the chapter-complete card).
constexpr Color TITLE{1.0f, 0.42f, 0.545f, 1.0f};
constexpr Color INK{0.169f, 0.227f, 0.333f, 1.0f};
constexpr Color MUTED{0.42f, 0.478f, 0.6f, 1.0f};
constexpr Color GRANTED{0.18f, 0.769f, 0.714f, 1.0f};

// These three arrays, chosen and toggleTexts share one index, and Done passes chosen[0], chosen[1]
// and chosen[2] to ChooseEach by position. Reordering one array alone would store the player's
// answer under another purpose.
constexpr ConsentPurpose PURPOSES[3] = {ConsentPurpose::Analytics, ConsentPurpose::PersonalisedAds,
                                        ConsentPurpose::AdvertisingId};
constexpr const char* PURPOSE_LABELS[3] = {"Measure how I play", "Personalised ads", "Share advertising ID"};
constexpr const char* TOGGLE_NAMES[3] = {"btnPrivacyAnalytics", "btnPrivacyAds", "btnPrivacyAdId"};

// The base of the page elements: a child object with a UIRect, placed by its anchored position
// within the parent.
GameObject* Box(const char* name, Transform* parent, Vector2 position, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rect = go->AddComponent<UIRect>();
    rect->anchoredPosition = position;
    rect->size = size;
    return go;
}

// Pass false for takesTouches when the picture is decoration, so that it does not catch the touch
// meant for what lies behind it.
Image* Picture(GameObject* go, const char* sprite, bool takesTouches = true) {
    auto* image = go->AddComponent<Image>();
    image->sprite = Sprite::LoadAsset(sprite);
    image->raycastTarget = takesTouches;
    return image;
}

Text* Label(const char* name, Transform* parent, Vector2 position, Vector2 size, std::string text, int fontSize,
            Color color, bool bold, TextAnchor alignment = TextAnchor::MiddleCenter) {
    GameObject* go = Box(name, parent, position, size);
    auto* t = go->AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    t->bold = bold;
    t->alignment = alignment;
    return t;
}

// Joins Box, Picture, Button and Label into one button. The caption gets the button's full size
// and sits 4 units above its middle.
template <class F>
GameObject* Action(const char* name, Transform* parent, Vector2 position, const char* sprite, const char* text,
                   F onClick, Vector2 size = {440, 110}) {
    GameObject* button = Box(name, parent, position, size);
    Picture(button, sprite);
    button->AddComponent<Button>()->onClick.AddListener(onClick);
    Label("label", button->transform, {0, 4}, size, text, 31, Color::White(), true);
    return button;
}

}  // namespace

// Returns the held popup while it is still usable, otherwise makes a new one and remembers it.
// Gives null when there is no World, so callers test the result, and asking for the popup then
// simply does nothing.
PrivacyPopup* PrivacyPopup::Get() {
    PrivacyPopup* popup = Held().Get();
    if (popup && World::CurrentOrNull() && popup->gameObject && !popup->IsDestroyed()) return popup;
    if (!World::CurrentOrNull()) return nullptr;
    GameObject* root = GameObject::Create("PrivacyPopup");
    // The root has to outlive scene loads, since the held reference is used again from later
    // scenes.
    GameObject::DontDestroyOnLoad(root);
    popup = root->AddComponent<PrivacyPopup>();
    Held() = popup;
    return popup;
}

void PrivacyPopup::ShowConsent() {
    if (PrivacyPopup* popup = Get()) popup->Open(Page::Consent);
}

void PrivacyPopup::ShowChoices() {
    if (PrivacyPopup* popup = Get()) popup->Open(Page::Choices);
}

// Safe to repeat for the same settings panel: the entry is looked up by name first, so a second
// call only changes whether it is visible. The first call builds it even when shown is false, and
// then hides it. Does nothing without a parent, or when a new entry is needed and `last` has no
// UIRect to copy.
void PrivacyPopup::ShowEntryAfter(GameObject* last, bool shown) {
    if (!last || !last->transform->Parent()) return;
    Transform* parent = last->transform->Parent();
    Transform* existing = parent->Find("btnPrivacy");
    GameObject* entry = existing ? existing->gameObject : nullptr;
    if (!entry) {
        const auto* source = last->GetComponent<UIRect>();
        if (!source) return;
        entry = GameObject::Create("btnPrivacy", parent);
        auto* rect = entry->AddComponent<UIRect>();
        rect->anchor = source->anchor;
        rect->pivot = source->pivot;
        rect->size = source->size;
        // One step on in the line the toggles make (a column or a row); below
        // the last one when it has no neighbour to go by.
        Vector2 step{0.0f, -(source->size.y + 10.0f)};
        // Looks for the sibling just before `last` and takes the distance between the two as the
        // step. With that sibling at (0, -100) and `last` at (0, -200) the step is (0, -100), so
        // the entry lands at (0, -300). A sibling with another anchor is passed over, because its
        // position is measured from a different point and the difference would mean nothing.
        for (int i = 0; i + 1 < parent->ChildCount(); ++i) {
            if (parent->GetChild(i + 1) != last->transform) continue;
            if (const auto* previous = parent->GetChild(i)->gameObject->GetComponent<UIRect>())
                if (previous->anchor == source->anchor)
                    step = {source->anchoredPosition.x - previous->anchoredPosition.x,
                            source->anchoredPosition.y - previous->anchoredPosition.y};
        }
        rect->anchoredPosition = {source->anchoredPosition.x + step.x, source->anchoredPosition.y + step.y};
        if (const Transform* label = last->transform->Find("label")) {
            // A row with a written label (the menu's settings): the same chip, saying "Privacy".
            if (const auto* image = last->GetComponent<Image>()) entry->AddComponent<Image>()->sprite = image->sprite;
            // Either component may be absent on the label; each value copied from it below has its
            // own fallback.
            const auto* style = label->gameObject->GetComponent<Text>();
            const auto* labelRect = label->gameObject->GetComponent<UIRect>();
            Label("label", entry->transform, labelRect ? labelRect->anchoredPosition : Vector2{},
                  labelRect ? labelRect->size : rect->size, "Privacy", style ? style->fontSize : 34,
                  style ? style->color : INK, style && style->bold,
                  style ? style->alignment : TextAnchor::MiddleCenter);
            // The icon takes no touches, so a tap on it is left to the row behind, which has the
            // button.
            GameObject* icon = Box("icon", entry->transform, {160, 0}, {96, 96});
            Picture(icon, "art/ui/icon_privacy.png", false);
        } else {
            Picture(entry, "art/ui/icon_privacy.png");
        }
        // Captures nothing: the popup is looked up at the moment of the click, so the entry never
        // holds a pointer to one that has since been replaced. Without a GameManager the click is
        // silent but still opens the page.
        entry->AddComponent<Button>()->onClick.AddListener([] {
            if (GameManager::Instance) GameManager::Instance->PLaySoundButton();
            ShowChoices();
        });
    }
    if (entry->ActiveSelf() != shown) entry->SetActive(shown);
}

// Builds every page up front, one on top of the other on the same card, and leaves it to Refresh
// to show one at a time. The button handlers capture plain `this`, since the buttons are
// descendants of this component's own object.
void PrivacyPopup::Awake() {
    gameObject->AddComponent<Canvas>()->sortingOrder = SORTING_ORDER;
    // Hiding works on this child and not on the root, so the popup's own object stays active while
    // nothing is shown.
    screen = Box("privacyScreen", transform, {0, 0}, {720, 1280});
    Picture(screen, "art/ui/dim.png");  // takes every touch: the game below waits
    GameObject* card = Box("privacyCard", screen->transform, {0, 20}, {640, 940});
    Picture(card, "art/ui/card.png", false);
    Transform* c = card->transform;

    // This page has no plain close button: the player leaves it by accepting, by refusing, or
    // through CHOOSE and then DONE, and each of these stores an answer.
    consentPage = Box("privacyConsent", c, {0, 0}, {640, 940});
    Label("title", consentPage->transform, {0, 380}, {580, 80}, "YOUR PRIVACY", 46, TITLE, true);
    Label("body", consentPage->transform, {0, 190}, {560, 270},
          "We would like to count how levels are played and show ads that suit you. You decide what this game "
          "may send. You can change it at any time in Settings, Privacy.",
          28, INK, false);
    Action("btnPrivacyAcceptAll", consentPage->transform, {0, -60}, "art/ui/btn_green.png", "ACCEPT ALL", [this] {
        Privacy::ChooseAll(true);
        Close();
    });
    Action("btnPrivacyRefuseAll", consentPage->transform, {0, -190}, "art/ui/btn_pink.png", "REFUSE ALL", [this] {
        Privacy::ChooseAll(false);
        Close();
    });
    // Open still sees Consent as the current page here, which is what makes the choices start from
    // stored grants only.
    Action("btnPrivacyChoose", consentPage->transform, {0, -320}, "art/ui/btn_blue.png", "CHOOSE",
           [this] { Open(Page::Choices); });

    choicesPage = Box("privacyChoices", c, {0, 0}, {640, 940});
    Label("title", choicesPage->transform, {0, 380}, {580, 80}, "PRIVACY", 46, TITLE, true);
    for (int i = 0; i < 3; ++i) {
        // Rows run downwards 110 units apart: y is 270, 160 and 50.
        const float y = 270.0f - 110.0f * static_cast<float>(i);
        Label("purpose", choicesPage->transform, {-80, y}, {400, 90}, PURPOSE_LABELS[i], 30, INK, true,
              TextAnchor::MiddleLeft);
        GameObject* toggle = Box(TOGGLE_NAMES[i], choicesPage->transform, {200, y}, {150, 90});
        Picture(toggle, "art/ui/chip.png");
        // Both captures are by value; i has to be copied, because the loop variable is gone by the
        // time of a click.
        toggle->AddComponent<Button>()->onClick.AddListener([this, i] { Toggle(i); });
        // Left empty here; Refresh writes ON or OFF and sets the colour.
        toggleTexts[i] = Label("state", toggle->transform, {0, 2}, {150, 90}, "", 30, INK, true);
    }
    Action("btnPrivacyDownload", choicesPage->transform, {0, -80}, "art/ui/btn_blue.png", "DOWNLOAD MY DATA",
           [this] { Download(); });
    Action("btnPrivacyDelete", choicesPage->transform, {0, -200}, "art/ui/btn_pink.png", "DELETE MY DATA",
           [this] { Open(Page::ConfirmDelete); });
    status = Label("privacyStatus", choicesPage->transform, {0, -295}, {580, 70}, "", 22, MUTED, false);
    Action("btnPrivacyDone", choicesPage->transform, {0, -385}, "art/ui/btn_green.png", "DONE", [this] { Done(); },
           {300, 100});

    deletePage = Box("privacyDelete", c, {0, 0}, {640, 940});
    Label("title", deletePage->transform, {0, 380}, {580, 80}, "DELETE MY DATA?", 46, TITLE, true);
    Label("body", deletePage->transform, {0, 210}, {560, 220},
          "The server forgets your player, your scores, your linked accounts and what the game recorded. This "
          "cannot be undone.",
          28, INK, false);
    GameObject* tick = Box("btnPrivacyResetTick", deletePage->transform, {-210, 30}, {90, 90});
    Picture(tick, "art/ui/round_white.png");
    tick->AddComponent<Button>()->onClick.AddListener([this] {
        resetProgress = !resetProgress;
        Refresh();
    });
    // The mark is a separate object on top of the round button, so Refresh can hide it without
    // hiding the button.
    resetTick = Box("tick", tick->transform, {0, 0}, {64, 64});
    Picture(resetTick, "art/ui/tick.png", false);
    Label("resetLabel", deletePage->transform, {60, 30}, {420, 90}, "Also reset my progress here", 28, INK, false,
          TextAnchor::MiddleLeft);
    Action("btnPrivacyConfirmDelete", deletePage->transform, {0, -150}, "art/ui/btn_pink.png", "DELETE",
           [this] { ConfirmDelete(); });
    Action("btnPrivacyCancelDelete", deletePage->transform, {0, -280}, "art/ui/btn_blue.png", "CANCEL",
           [this] { Open(Page::Choices); });

    // Runs last, when all the objects exist, so that Refresh can switch off the screen and its
    // pages.
    Open(Page::Hidden);
}

// The one place where the page changes. The page being left decides what is loaded, so `page` must
// not be overwritten before the checks on it.
void PrivacyPopup::Open(Page next) {
    // Coming back from the delete page keeps the toggles and the status line as they were, so
    // choices not yet stored by DONE survive a cancelled deletion.
    if (next == Page::Choices && page != Page::ConfirmDelete) {
        for (int i = 0; i < 3; ++i) {
            // Under the first-launch question a choice never made starts off.
            chosen[i] = page == Page::Consent ? Privacy::Stored(PURPOSES[i]) == ConsentState::Granted
                                              : Privacy::Allows(PURPOSES[i]);
        }
        SetStatus("");
    }
    // The tick starts off at each visit, so an earlier visit cannot cause a reset.
    if (next == Page::ConfirmDelete) resetProgress = false;
    page = next;
    Refresh();
}

void PrivacyPopup::Close() { Open(Page::Hidden); }

// Brings all the objects in line with the fields, and can be called at any time: missing objects
// are skipped, and SetActive is called only on a real change.
void PrivacyPopup::Refresh() {
    auto show = [](GameObject* go, bool shown) {
        if (go && go->ActiveSelf() != shown) go->SetActive(shown);
    };
    show(screen, page != Page::Hidden);
    show(consentPage, page == Page::Consent);
    show(choicesPage, page == Page::Choices);
    show(deletePage, page == Page::ConfirmDelete);
    show(resetTick, resetProgress);
    for (int i = 0; i < 3; ++i)
        if (toggleTexts[i]) {
            toggleTexts[i]->SetText(chosen[i] ? "ON" : "OFF");
            toggleTexts[i]->color = chosen[i] ? GRANTED : MUTED;
        }
}

void PrivacyPopup::Toggle(int which) {
    chosen[which] = !chosen[which];
    Refresh();
}

// Stores all three answers together, including those the player did not touch. With only the first
// toggle on, analytics is granted and the other two are refused.
void PrivacyPopup::Done() {
    Privacy::ChooseEach(chosen[0], chosen[1], chosen[2]);
    Close();
}

void PrivacyPopup::SetStatus(const std::string& text) {
    if (status) status->SetText(text);
}

void PrivacyPopup::Download() {
    if (busy) return;
    busy = true;
    SetStatus("Getting your data...");
    // The request can outlast the popup, so the callback holds a weak reference and gives up if
    // the popup has gone.
    WeakRef<PrivacyPopup> self(this);
    PlayerData::Download([self](bool ok, const std::string& message) {
        PrivacyPopup* popup = self.Get();
        if (!popup) return;
        popup->busy = false;
        popup->SetStatus(ok ? "Saved: " + message : message);
    });
}

// Returns to the choices page at once, because the status line that reports the outcome is there.
void PrivacyPopup::ConfirmDelete() {
    if (busy) return;
    busy = true;
    // Copied now, since opening the delete page again clears the field while the request may still
    // be running.
    const bool reset = resetProgress;
    Open(Page::Choices);
    SetStatus("Deleting your data...");
    WeakRef<PrivacyPopup> self(this);
    PlayerData::Delete([self, reset](bool ok, const std::string& message) {
        // Comes before the popup check, so the local reset the player asked for happens even if
        // the popup has gone. A failed deletion leaves the progress alone.
        if (ok && reset) ResetProgress();
        PrivacyPopup* popup = self.Get();
        if (!popup) return;
        popup->busy = false;
        popup->SetStatus(ok && reset ? message + " Your progress here starts again." : message);
    });
}

// Gathers the matching keys first and deletes them afterwards, so the store is not changed while
// the loop walks its entries. A key shorter than the prefix gives a shorter piece and does not
// match. With no match it still saves, and logs 0.
void PrivacyPopup::ResetProgress() {
    std::vector<std::string> keys;
    for (const auto& [key, value] : PlayerPrefs::Store().All())
        if (std::string_view(key).substr(0, GameManager::KEY_LEVEL_PREFIX.size()) == GameManager::KEY_LEVEL_PREFIX)
            keys.push_back(key);
    for (const auto& key : keys) PlayerPrefs::DeleteKey(key);
    PlayerPrefs::Save();
    Debug::Log("PrivacyPopup: level progress reset (" + std::to_string(keys.size()) + " stored keys)");
}

void PrivacyPopup::RegisterType() { TypeRegistry::Register<PrivacyPopup>("PrivacyPopup"); }
