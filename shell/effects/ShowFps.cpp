/*
 * Registers the component with the type registry under the name ShowFps.
 */
#include "shell/effects/ShowFps.h"

#include "engine/data/TypeRegistry.h"

void ShowFps::RegisterType() { Engine::TypeRegistry::Register<ShowFps>("ShowFps"); }
