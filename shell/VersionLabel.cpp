/*
 * Fills a text label once, on Awake; an object without a Text is left alone. Prefix "v" and
 * version "1.2.0" give "v1.2.0".
 */
#include "shell/VersionLabel.h"

#include "engine/app/Application.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Text.h"

void VersionLabel::Awake() {
    if (auto* label = GetComponent<Engine::Text>()) label->SetText(prefix + Engine::Application::Version());
}

void VersionLabel::RegisterType() {
    Engine::TypeRegistry::Register<VersionLabel>("VersionLabel").Field("prefix", &VersionLabel::prefix);
}
