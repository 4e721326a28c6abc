/*
 * Makes the field-less score component known to the type registry.
 */
#include "shell/effects/EffectUpScore.h"

#include "engine/data/TypeRegistry.h"

void EffectUpScore::RegisterType() { Engine::TypeRegistry::Register<EffectUpScore>("EffectUpScore"); }
