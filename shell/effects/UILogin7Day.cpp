/*
 * Registers the component with the type registry under the name UILogin7Day.
 */
#include "shell/effects/UILogin7Day.h"

#include "engine/data/TypeRegistry.h"

void UILogin7Day::RegisterType() { Engine::TypeRegistry::Register<UILogin7Day>("UILogin7Day"); }
