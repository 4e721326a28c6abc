#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/WeakRef.h"

namespace Engine {
class GameObject;
class Text;
class Transform;
}  // namespace Engine

/// The player's privacy in the game's own style: the first-launch question
/// (accept all, refuse all, choose) and the page the settings' "Privacy"
/// entry opens (the three choices, "Download my data", "Delete my data" with
/// its confirmation). Built in code on a canvas of its own, kept across scene
/// loads, above the game and below ads. Element names are stable for scripts:
/// btnPrivacyAcceptAll, btnPrivacyRefuseAll, btnPrivacyChoose,
/// btnPrivacyAnalytics, btnPrivacyAds, btnPrivacyAdId, btnPrivacyDownload,
/// btnPrivacyDelete, btnPrivacyDone, btnPrivacyResetTick,
/// btnPrivacyConfirmDelete, btnPrivacyCancelDelete; privacyStatus shows what
/// the last download or deletion gave.
class PrivacyPopup : public Engine::Component {
public:
    static void RegisterType();
    static constexpr int SORTING_ORDER = 20000;

    /// The popup of the current World, made on first use (main thread).
    static PrivacyPopup* Get();
    /// The first-launch question.
    static void ShowConsent();
    /// The privacy page of the settings.
    static void ShowChoices();
    /// Shows or hides the settings' "Privacy" entry (btnPrivacy) right after
    /// `last` (the last settings toggle), in its parent and its size, one step
    /// on in the row or column the toggles make.
    static void ShowEntryAfter(Engine::GameObject* last, bool shown);

    void Awake() override;

    /// Stored keys of level progress that "reset my progress here" removes.
    static void ResetProgress();

private:
    enum class Page { Hidden, Consent, Choices, ConfirmDelete };

    void Open(Page page);
    void Close();
    void Refresh();
    void Toggle(int which);
    void Done();
    void Download();
    void ConfirmDelete();
    void SetStatus(const std::string& text);

    Engine::GameObject* screen = nullptr;
    Engine::GameObject* consentPage = nullptr;
    Engine::GameObject* choicesPage = nullptr;
    Engine::GameObject* deletePage = nullptr;
    Engine::GameObject* resetTick = nullptr;
    Engine::Text* toggleTexts[3] = {nullptr, nullptr, nullptr};
    Engine::Text* status = nullptr;
    Page page = Page::Hidden;
    // The choices as shown, stored by Done.
    bool chosen[3] = {false, false, false};
    bool resetProgress = false;
    bool busy = false;
};
