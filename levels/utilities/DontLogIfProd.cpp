#include "levels/utilities/DontLogIfProd.h"

#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

void DontLogIfProd::Awake() {
    // "On" keeps any level already chosen; only a log switched off is
    // brought back, at the engine's default level.
    if (Engine::Debug::GetLevel() == Engine::LogLevel::Off) Engine::Debug::SetLevel(Engine::LogLevel::Info);
}

// Placed in scenes to keep the developer log on; it has no fields.
void DontLogIfProd::RegisterType() { Engine::TypeRegistry::Register<DontLogIfProd>("DontLogIfProd"); }
