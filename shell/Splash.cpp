#include "shell/Splash.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/ParticleSystem.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "services/privacy/Privacy.h"
#include "shell/GameManager.h"
#include "shell/privacy/PrivacyPopup.h"

void Splash::Start() {
    // Scene data cannot name an image's fill type (its key clashes with the
    // component's "type"), so the bar's fill is made a filled image here.
    if (sliderLoading && sliderLoading->fillImage) sliderLoading->fillImage->type = Engine::ImageType::Filled;
    if (fx1) fx1->Play();
    // Under the required consent mode the SDK waits for this answer.
    if (ZendrikSDK::Privacy::NeedsAsking()) PrivacyPopup::ShowConsent();
}

void Splash::Update() {
    if (isLoad) return;
    timeJump -= Engine::Time::DeltaTime();
    // -1 at the start, 0 with 2 s left, 1 at the end: the bar (0..1) stays
    // empty for the first half and fills over the second.
    if (sliderLoading) sliderLoading->SetValueWithoutNotify(1.0f - 0.5f * timeJump);
    if (timeJump > 0.0f) return;

    isLoad = true;
    if (Engine::PlayerPrefs::GetInt(GameManager::KEY_FIRST_LAUNCH, 1) == 1) {
        // Stored before the level starts, so closing the app during it still counts.
        Engine::PlayerPrefs::SetInt(GameManager::KEY_FIRST_LAUNCH, 0);
        Engine::SceneManager::LoadScene("GamePlay");
    } else {
        Engine::SceneManager::LoadScene("Menu1");
    }
}

void Splash::RegisterType() {
    Engine::TypeRegistry::Register<Splash>("Splash")
        .Field("timeJump", &Splash::timeJump)
        .Field("sliderLoading", &Splash::sliderLoading)
        .Field("fx1", &Splash::fx1);
}
