/*
 * Lights a draw point when a stroke touches it and records the touch for the win check. isDirty
 * belongs to the current attempt, while revealed keeps a hinted point visible through later
 * failures.
 */
#include "levels/draw/Point.h"

#include "engine/anim/Animator.h"
#include "engine/core/ObjectInfo.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelHost.h"
#include "levels/draw/DrawLine.h"

void Point::Awake() {
    anim = GetComponent<Engine::Animator>();
    sprite = GetComponent<Engine::SpriteRenderer>();
    if (sprite) sprite->SetEnabled(false);
}

void Point::OnTriggerEnter2D(Engine::Collider2D* other) {
    // Only the stroke counts; a re-entry just sets the flag again.
    if (!other || Engine::NameOf(other->gameObject) != DrawLine::LINE_NAME) return;
    // Tested before the flag is set, so crossing the same point twice in one stroke chimes once.
    if (!isDirty) {
        if (sprite) sprite->SetEnabled(true);
        if (anim) anim->Play("PointAnimation");
        if (LevelHost* host = LevelHost::Instance()) host->PlaySoundDot();
    }
    isDirty = true;
}

void Point::Dim() {
    if (sprite && !revealed) sprite->SetEnabled(false);
}

void Point::PlayAnim(int delay) {
    Invoke("PlayAnim", static_cast<float>(delay) * REVEAL_STEP_SECONDS, [this] {
        // Set when the delay ends, not when the hint is asked for, so a failed check in between
        // can still hide the point.
        revealed = true;
        if (sprite) sprite->SetEnabled(true);
        if (anim) anim->Play("PointAnimation");
    });
}

void Point::RegisterType() {
    Engine::TypeRegistry::Register<Point>("Point")
        .Field("isDirty", &Point::isDirty)
        .Method("PlayAnim", &Point::PlayAnim);
}
