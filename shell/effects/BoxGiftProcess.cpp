/*
 * Registers a component without fields, so scene data can name it.
 */
#include "shell/effects/BoxGiftProcess.h"

#include "engine/data/TypeRegistry.h"

void BoxGiftProcess::RegisterType() { Engine::TypeRegistry::Register<BoxGiftProcess>("BoxGiftProcess"); }
