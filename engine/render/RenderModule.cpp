#include "engine/render/RenderModule.h"

#include "engine/render/Display.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/WorldPass.h"

namespace Engine {

namespace {
RenderModule::OverlayPass overlayPass = nullptr;
}  // namespace

void RenderModule::SetOverlayPass(OverlayPass pass) { overlayPass = pass; }

RenderModule::RenderModule(Display& target) : display(&target) {}

void RenderModule::OnRender(World& world) {
    SdlRenderer* r = display->Renderer();
    if (!r || !enabled) return;
    lastDrawCount = WorldPass::Draw(world, *r);
    if (overlayPass) overlayPass(world, *r);
}

}  // namespace Engine
