/*
 * Looks up the level in play when enabled and again on each update, and puts the icon and text of
 * its mode on the chip.
 */
#include "shell/ModeChip.h"

#include "engine/data/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"

void ModeChip::OnEnable() { Show(); }

// The panel stays shown from one drag or X-ray level to the next: follow the level in play.
void ModeChip::Update() { Show(); }

void ModeChip::Show() {
    const LevelHost* host = LevelHost::Instance();
    const LevelManager* level = host ? host->CurrentLevelManager() : nullptr;
    // With no host or no level the chip keeps what it last showed, and the next update tries
    // again.
    if (!level) return;
    // A mode other than Xray is shown as drag.
    const bool xray = level->mode == GameMode::Xray;
    if (icon) icon->sprite = xray ? xrayIcon : dragIcon;
    if (label) label->SetText(xray ? xrayText : dragText);
}

void ModeChip::RegisterType() {
    Engine::TypeRegistry::Register<ModeChip>("ModeChip")
        .Field("icon", &ModeChip::icon)
        .Field("label", &ModeChip::label)
        .Field("dragIcon", &ModeChip::dragIcon)
        .Field("xrayIcon", &ModeChip::xrayIcon)
        .Field("dragText", &ModeChip::dragText)
        .Field("xrayText", &ModeChip::xrayText);
}
