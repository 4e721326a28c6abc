#include "engine/render/RenderModule.h"

#include "engine/render/Display.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/WorldPass.h"
#include "engine/ui/CanvasPass.h"

namespace Engine {

RenderModule::RenderModule(Display& target) : display(&target) {}

void RenderModule::OnRender(World& world) {
    SdlRenderer* r = display->Renderer();
    if (!r || !enabled) return;
    lastDrawCount = WorldPass::Draw(world, *r);
    CanvasPass::Draw(world, *r);
}

}  // namespace Engine
