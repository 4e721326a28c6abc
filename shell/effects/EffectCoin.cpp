/*
 * Makes the field-less coin component known to the type registry.
 */
#include "shell/effects/EffectCoin.h"

#include "engine/data/TypeRegistry.h"

void EffectCoin::RegisterType() { Engine::TypeRegistry::Register<EffectCoin>("EffectCoin"); }
