/*
 * Holds a shine effect's settings and target components, without animating anything.
 */
#include "shell/effects/Shining.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"

// Sets both settings to fixed values, replacing whatever they held before Awake.
void Shining::Awake() {
    width = 0.2f;
    shiningTime = 1.0f;
    image = GetComponent<Engine::Image>();
    spriteRenderer = GetComponent<Engine::SpriteRenderer>();
}

// The co_return makes this a coroutine that finishes without waiting.
Engine::Routine Shining::Shine() { co_return; }

Engine::Routine Shining::Shine2() { co_return; }

void Shining::RegisterType() {
    Engine::TypeRegistry::Register<Shining>("Shining")
        .Field("width", &Shining::width)
        .Field("shiningTime", &Shining::shiningTime);
}
