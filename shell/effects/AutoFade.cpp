/*
 * Exposes two fade timings to scene data under their exact registered spellings.
 */
#include "shell/effects/AutoFade.h"

#include "engine/data/TypeRegistry.h"

void AutoFade::RegisterType() {
    Engine::TypeRegistry::Register<AutoFade>("AutoFade")
        .Field("delayFade", &AutoFade::delayFade)
        .Field("delayDefauft", &AutoFade::delayDefauft);
}
