#include "engine/automation/UiScriptHooks.h"

#include "engine/automation/ScriptRunner.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/World.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIRect.h"

namespace Engine {
namespace {

// The shown object of that name that carries a UI rectangle; a name may be
// reused by hidden objects (tutorial overlays, popups), so only shown ones count.
UIRect* ShownElement(const std::string& name) {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    UIRect* found = nullptr;
    for (GameObject* go : world->Objects()) {
        if (!go || NameOf(go) != name || !IsActiveInHierarchy(go) || IsPendingDestroy(go)) continue;
        if (auto* rect = ComponentOf<UIRect>(go)) found = rect;  // the last made is on top
    }
    return found;
}

template <class C>
C* ShownControl(const std::string& name) {
    UIRect* rect = ShownElement(name);
    if (!rect) return nullptr;
    C* control = ComponentOf<C>(rect->gameObject);
    return control && control->IsActiveAndEnabled() ? control : nullptr;
}

}  // namespace

void InstallUiScriptHooks() {
    auto& hooks = ScriptRunner::UiHooks();
    hooks.elementCentre = [](const std::string& name) -> std::optional<Vector2> {
        UIRect* rect = ShownElement(name);
        if (!rect) return std::nullopt;
        return rect->ScreenRect().Center();
    };
    hooks.selectOption = [](const std::string& name, int index) {
        auto* dropdown = ShownControl<Dropdown>(name);
        if (!dropdown || index < 0 || index >= static_cast<int>(dropdown->options.size())) return false;
        dropdown->SetValue(index);
        return true;
    };
    hooks.typeText = [](const std::string& name, const std::string& text) {
        auto* field = ShownControl<InputField>(name);
        if (!field) return false;
        field->ActivateInputField();
        field->SetTextWithoutNotify("");
        field->Type(text, false, true);  // typed, then submitted: onValueChanged and onEndEdit run
        return true;
    };
}

}  // namespace Engine
