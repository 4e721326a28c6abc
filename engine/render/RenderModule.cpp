#include "engine/render/RenderModule.h"

#include "engine/app/FrameStats.h"
#include "engine/render/Display.h"
#include "engine/render/Sprite.h"
#include "engine/render/WorldPass.h"
#include "engine/render/private/SdlRenderer.h"

namespace Engine {

namespace {
RenderModule::OverlayPass overlayPass = nullptr;
}  // namespace

void RenderModule::SetOverlayPass(OverlayPass pass) { overlayPass = pass; }

RenderModule::RenderModule(Display& target) : display(&target) {}

RenderModule::~RenderModule() { *self = nullptr; }

void RenderModule::DrawNow(World& world) {
    SdlRenderer* r = display->Renderer();
    if (!r) return;
    lastDrawCount = WorldPass::Draw(world, *r, overlayPass);
    lastHeldPieces = 0;
    for (bool held : r->HeldOverlayItems()) lastHeldPieces += held ? 1 : 0;
    if (overlayPass) {
        // What the static layer holds of it is on the frame already.
        r->SetOverlayShare(SdlRenderer::OverlayShare::NotHeld);
        overlayPass(world, *r);
        r->SetOverlayShare(SdlRenderer::OverlayShare::All);
    }
    display->MarkDrawn();
    drewLastFrame = true;
    ++drawnFrames;
}

void RenderModule::OnRender(World& world) {
    drewLastFrame = false;
    lastWallMs = lastCpuMs = 0;
    // After the frame's destroys, also when frames are not drawn (headless).
    Sprite::ReleaseUnusedIfAsked();
    SdlRenderer* r = display->Renderer();
    if (!r || !enabled) return;
    const double wall0 = FrameStats::WallSeconds(), cpu0 = FrameStats::ThreadCpuSeconds();
    // One picture of the next level a frame, so its first frame only draws.
    Sprite::UploadDecodedAhead(1);
    Render(world, *r);
    lastWallMs = (FrameStats::WallSeconds() - wall0) * 1e3;
    lastCpuMs = (FrameStats::ThreadCpuSeconds() - cpu0) * 1e3;
}

void RenderModule::Render(World& world, SdlRenderer& renderer) {
    SdlRenderer* r = &renderer;
    if (hookedWorld != &world) {
        // A frame read after an unchanged (undrawn) one is drawn first.
        hookedWorld = &world;
        display->SetRedrawHook([weak = std::weak_ptr<RenderModule*>(self)] {
            const auto module = weak.lock();
            if (module && *module && (*module)->hookedWorld) (*module)->DrawNow(*(*module)->hookedWorld);
        });
    }
    // A dry run folds what would be drawn into a signature: far cheaper than
    // drawing, and an unchanged screen is left as it is.
    r->BeginRecording();
    const int count = WorldPass::Draw(world, *r);
    if (overlayPass) overlayPass(world, *r);
    const std::uint64_t signature = r->EndRecording();
    if (display->NeedsRedraw()) r->InvalidateStaticLayer();  // a reset renderer may have lost targets
    const bool same = hasSignature && signature == lastSignature && !display->NeedsRedraw();
    lastSignature = signature;
    hasSignature = true;
    if (same && !alwaysDraw) {
        lastDrawCount = count;
        ++unchangedFrames;
        return;
    }
    DrawNow(world);
}

}  // namespace Engine
