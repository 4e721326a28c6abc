// A level template or scene file as the game reads it: the depth-checked
// parse, the compile (types, fields, ids) and one copy in a World (values
// and references).
#include <cstdint>
#include <string>

#include "engine/EngineSetup.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/JsonLimits.h"
#include "engine/data/Template.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
Engine::World* world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSupport::QuietLog();
    Engine::RegisterEngineTypes();
    world = new Engine::World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto document = Engine::JsonLimits::Parse(FuzzSupport::Text(data, size), "fuzz.json", error,
                                              /*allowComments=*/true);
    if (!document) return 0;
    const bool scene = size % 2 == 1;
    const auto compiled = Engine::Template::Compile("fuzz.json", std::move(*document), scene, error);
    if (!compiled || scene) return 0;
    if (Engine::GameObject* root = compiled->Instantiate()) world->Discard(*root);
    return 0;
}
