/*
 * Prepares the engine for a World in two independent steps: component types go into the registry,
 * then the modules are handed to the World. The World owns each module through its unique_ptr, and
 * the plain pointer to the display module is kept only long enough to create the display and pass
 * it on to rendering.
 */
#include "engine/EngineSetup.h"

#include <memory>

#include "engine/anim/AnimationModule.h"
#include "engine/anim/AnimationTypes.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioTypes.h"
#include "engine/automation/UiScriptHooks.h"
#include "engine/camera/Camera.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/DisplayModule.h"
#include "engine/render/RenderModule.h"
#include "engine/render/RenderTypes.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiTypes.h"

namespace Engine {

void RegisterEngineTypes() {
    Camera::RegisterType();
    RegisterRenderTypes();
    RegisterUiTypes();
    RegisterPhysicsTypes();
    RegisterAudioTypes();
    RegisterAnimationTypes();
}

void AddEngineModules(World& world, bool headless) {
    // Order is the order of each frame step: UI reads input first, rendering
    // comes last. Modules are torn down in reverse.
    auto* display = world.AddModule(std::make_unique<DisplayModule>());
    display->display.Create(headless, "One-line puzzle");
    world.AddModule(std::make_unique<UiModule>());
    InstallUiScriptHooks();
    world.AddModule(std::make_unique<PhysicsModule>());
    world.AddModule(std::make_unique<AnimationModule>());
    world.AddModule(std::make_unique<TweenModule>());
    world.AddModule(std::make_unique<AudioModule>(headless));
    // Rendering takes the display created above. Because teardown runs in reverse, the render
    // module goes before the display it was given.
    world.AddModule(std::make_unique<RenderModule>(display->display));
}

}  // namespace Engine
