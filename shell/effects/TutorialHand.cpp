#include "shell/effects/TutorialHand.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UIRect.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/DragState.h"
#include "levels/drag/ItemDrag.h"
#include "levels/draw/DrawState.h"
#include "levels/draw/Point.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/ObjectEraser.h"
#include "levels/search/MoveGlass.h"

using Engine::Vector3;

namespace {
constexpr float FRAME_H = 1280.0f;

// Measures on x and y only; z plays no part in the timing.
float Length(Vector3 a, Vector3 b) { return std::hypot(b.x - a.x, b.y - a.y); }
}  // namespace

void TutorialHand::OnEnable() {
    // A new overlay run follows the level now in play.
    built = false;
    // Zero puts the new run in its first pause, at the start of the path.
    elapsed = 0.0f;
    path.clear();
}

bool TutorialHand::BuildPath() {
    const LevelHost* host = LevelHost::Instance();
    const LevelManager* level = host ? host->CurrentLevelManager() : nullptr;
    if (!level) return false;
    path.clear();
    if (gesture == "draw") {
        for (const Point* point : DrawState::Of(*level).listPoint)
            if (point) path.push_back(point->transform->Position());
        if (path.size() > 1) path.push_back(path.front());
    } else if (gesture == "rub") {
        // The pieces register after the level's report: look only once they have.
        if (!Eraser::Instance) return false;
        const ObjectEraser* cover = nullptr;
        for (const ObjectEraser* piece : Eraser::Instance->objectErasers)
            if (piece && piece->_isAccept) {
                cover = piece;
                break;
            }
        if (!cover || !cover->spriteRend || !cover->spriteRend->sprite) return false;
        const Vector3 c = cover->transform->Position();
        const Vector3 s = cover->transform->LossyScale();
        const auto& sprite = *cover->spriteRend->sprite;
        const float w = sprite.rect.width / sprite.pixelsPerUnit * std::fabs(s.x) * 0.32f;
        const float h = sprite.rect.height / sprite.pixelsPerUnit * std::fabs(s.y) * 0.28f;
        // The brush sits above the finger: the finger rubs below the cover's rows.
        const float y = c.y - Eraser::BRUSH_OFFSET;
        path = {{c.x - w, y + h, 0}, {c.x + w, y + h, 0}, {c.x - w, y, 0},
                {c.x + w, y, 0},     {c.x - w, y - h, 0}, {c.x + w, y - h, 0}};
    } else if (gesture == "drag") {
        // From the item to its target; the finger holds the item from below.
        if (!DragState::Of(*level).itemDrag || !DragState::Of(*level).posSuccessDrag) return false;
        const Vector3 item = DragState::Of(*level).itemDrag->transform->Position();
        const Vector3 target = DragState::Of(*level).posSuccessDrag->Position();
        path = {{item.x, item.y - ItemDrag::FINGER_OFFSET_Y, 0}, {target.x, target.y - ItemDrag::FINGER_OFFSET_Y, 0}};
    } else if (gesture == "xray") {
        // A wide arc from the resting X-ray glass over the picture, the finger below the lens.
        const Engine::GameObject* xrayGlass = host->Tool(ModeTool::XrayGlass);
        if (!xrayGlass) return false;
        const Vector3 glass = xrayGlass->transform->Position();
        const Vector3 start{glass.x - 0.6f, glass.y - MoveGlass::XRAY_OFFSET_Y + 0.6f, 0};
        path = {start,
                {start.x - 2.0f, start.y + 1.0f, 0},
                {start.x - 3.4f, start.y + 2.2f, 0},
                {start.x - 1.6f, start.y + 2.8f, 0},
                {start.x + 0.2f, start.y + 2.4f, 0}};
    } else if (gesture == "sweep") {
        // An S across the picture, from near the resting glass, with the
        // finger where it holds the glass (below right of the lens). It
        // follows no item, so it gives nothing away.
        const Engine::GameObject* searchGlass = host->Tool(ModeTool::SearchGlass);
        if (!searchGlass) return false;
        const Vector3 glass = searchGlass->transform->Position();
        const Vector3 start{glass.x - MoveGlass::SEARCH_OFFSET_X - 0.9f, glass.y - MoveGlass::SEARCH_OFFSET_Y + 1.4f,
                            0};
        path = {start,
                {start.x - 2.4f, start.y + 0.4f, 0},
                {start.x - 3.6f, start.y + 1.6f, 0},
                {start.x - 2.2f, start.y + 2.6f, 0},
                {start.x - 0.4f, start.y + 2.2f, 0}};
    }
    return path.size() > 1;
}

void TutorialHand::PlaceAt(Vector3 world) {
    auto* rect = GetComponent<Engine::UIRect>();
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!rect || !camera) return;
    const Vector3 screen = camera->WorldToScreenPoint(world);
    // Canvas pixels are y up; the rectangle's anchor is a point of the parent's.
    const Engine::Vector2 canvas{screen.x, FRAME_H - screen.y};
    Engine::Rect parent{0, 0, 720.0f, FRAME_H};
    for (const Engine::Transform* node = transform->Parent(); node; node = node->Parent())
        if (const auto* up = node->gameObject->GetComponent<Engine::UIRect>()) {
            parent = up->CanvasRect();
            break;
        }
    // Anchored positions count from the anchor point. In a 720 by 1280 parent at the origin with
    // anchor (0.5, 0.5), canvas (500, 1000) becomes (140, 360).
    rect->anchoredPosition = {canvas.x - (parent.x + rect->anchor.x * parent.width),
                              canvas.y - (parent.y + rect->anchor.y * parent.height)};
}

void TutorialHand::Update() {
    if (!built) {
        built = BuildPath();
        if (!built) return;
    }
    // The player's own finger is down: the hand waits where it is, out of the way of the real gesture.
    if (Engine::Input::GetMouseButton(0)) return;
    float total = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i) total += Length(path[i - 1], path[i]);
    const float moveSeconds = total / std::max(0.1f, speed);
    const float round = moveSeconds + 2.0f * pause;
    elapsed = std::fmod(elapsed + Engine::Time::DeltaTime(), round);

    // Pressed from the first pause through the move, lifted during the last.
    const bool pressed = elapsed < pause + moveSeconds;
    const float scale = pressed ? PRESSED_SCALE : 1.0f;
    transform->SetLocalScale({scale, scale, 1.0f});

    float along = std::clamp(elapsed - pause, 0.0f, moveSeconds) * speed;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const float piece = Length(path[i - 1], path[i]);
        if (along <= piece || i + 1 == path.size()) {
            const float t = piece > 0.0f ? std::min(1.0f, along / piece) : 1.0f;
            PlaceAt(
                {path[i - 1].x + (path[i].x - path[i - 1].x) * t, path[i - 1].y + (path[i].y - path[i - 1].y) * t, 0});
            return;
        }
        along -= piece;
    }
}

void TutorialHand::RegisterType() {
    Engine::TypeRegistry::Register<TutorialHand>("TutorialHand")
        .Field("gesture", &TutorialHand::gesture)
        .Field("speed", &TutorialHand::speed)
        .Field("pause", &TutorialHand::pause);
}
