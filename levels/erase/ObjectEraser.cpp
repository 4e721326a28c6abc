#include "levels/erase/ObjectEraser.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/log/Debug.h"
#include "engine/math/Rect.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/FilterMode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/HintObject.h"
#include "levels/core/LevelHost.h"

using Engine::Color32;

namespace {
/// The level whose accepted pieces start their hint marker at set-up.
constexpr int HINT_LEVEL = 7;
constexpr std::uint8_t OPAQUE = 255;
}  // namespace

void ObjectEraser::Box::Add(int x, int y) {
    if (Empty()) {
        *this = {x, y, x + 1, y + 1};
        return;
    }
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x + 1);
    y1 = std::max(y1, y + 1);
}

void ObjectEraser::Box::Add(const Box& other) {
    if (other.Empty()) return;
    if (Empty()) {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

void ObjectEraser::Start() {
    erSize = BRUSH_RADIUS;
    if (Eraser::Instance) {
        Eraser::Instance->objectErasers.push_back(this);
    } else {
        Engine::Debug::LogWarning("erasable piece \"" + gameObject->name +
                                  "\": no eraser in the scene, so no win check will ask it");
    }

    spriteRend = GetComponent<Engine::SpriteRenderer>();
    const std::shared_ptr<Engine::Sprite> source = spriteRend ? spriteRend->sprite : nullptr;
    if (!source || !source->texture) {
        Engine::Debug::LogError("erasable piece \"" + gameObject->name +
                                "\" has no sprite renderer with a picture; it cannot be erased and counts as done");
        return;
    }

    width = source->texture->Width();
    height = source->texture->Height();
    marginX = static_cast<int>(static_cast<float>(width) * BORDER_FRACTION);
    marginY = static_cast<int>(static_cast<float>(height) * BORDER_FRACTION);

    m_Texture = std::make_shared<Engine::Texture2D>(width, height, Engine::FilterMode::Bilinear);
    m_Colors = source->texture->GetPixels32();
    m_ColorDefault = m_Colors;
    m_Texture->SetPixels32(m_Colors);
    m_Texture->Apply();
    spriteRend->sprite = Engine::Sprite::Create(m_Texture, source->rect, {0.5f, 0.5f}, PIXELS_PER_UNIT);

    // Pixels already transparent in the source picture count as erased.
    int count = 0;
    for (int y = marginY; y < height - marginY; ++y)
        for (int x = marginX; x < width - marginX; ++x)
            if (m_Colors[static_cast<std::size_t>(y) * width + x].a < OPAQUE) ++count;
    innerTransparent = defaultInnerTransparent = count;

    const LevelHost* host = LevelHost::Instance();
    if (_isAccept && host && host->CurrentLevelNumber() == HINT_LEVEL && hintObject) hintObject->CallHint();
}

void ObjectEraser::OnDestroy() {
    // Keeps the registry free of pieces that no longer exist.
    if (Eraser::Instance) std::erase(Eraser::Instance->objectErasers, this);
}

void ObjectEraser::Update() {
    FadeAfterWin();
    if (Engine::Input::GetMouseButtonUp(0)) {
        if (!_isAccept) RestoreDefault();
        if (hintObject) hintObject->CancelHint();
    }
    if (!Engine::Input::GetMouseButton(0)) {
        Drawing = false;
        return;
    }
    Engine::Vector3 brush;
    if (!Eraser::BrushPoint(brush)) return;
    hit.point = {brush.x, brush.y};
    hit.collider = Engine::Physics2D::OverlapPoint(hit.point);
    // Off this piece the rub goes on: the next stamp on it joins the last one.
    if (hit.collider && hit.collider->gameObject == gameObject) {
        UpdateTexture();
        Drawing = true;
    }
}

void ObjectEraser::FadeAfterWin() {
    // Once the level is won, the strips left of a cover (the 10% border and
    // what the brush missed) fade away instead of staying over the prize.
    if (!_isAccept || !spriteRend) return;
    const LevelHost* host = LevelHost::Instance();
    if (!host || !host->LevelWon()) return;
    if (fadeLeft <= 0.0f) return;
    fadeLeft = std::max(0.0f, fadeLeft - Engine::Time::DeltaTime());
    Engine::Color c = spriteRend->color;
    c.a = fadeLeft / WIN_FADE_SECONDS;
    spriteRend->color = c;
}

int ObjectEraser::InnerArea() const {
    return (width - 2 * marginX) * (height - 2 * marginY);
}

bool ObjectEraser::Checkdone() const {
    if (!_isAccept) return true;
    if (!m_Texture) return true;  // logged at set-up
    const float ratio = static_cast<float>(innerTransparent) / static_cast<float>(InnerArea());
    return static_cast<double>(ratio) >= DONE_RATIO;
}

void ObjectEraser::showHint() {
    if (hintObject) hintObject->CallHint();
}

void ObjectEraser::ErasePixel(int x, int y, Color32& pixel, Box& changed) {
    if (pixel.a == OPAQUE && IsInner(x, y)) ++innerTransparent;
    pixel = zeroAlpha;
    changed.Add(x, y);
}

void ObjectEraser::UpdateTexture() {
    if (!m_Texture || !hit.collider) return;
    const Engine::Rect bounds = hit.collider->Bounds();
    if (!(bounds.width > 0.0f) || !(bounds.height > 0.0f)) return;

    const float px = (hit.point.x - bounds.x) * (static_cast<float>(width) / bounds.width);
    const float py = (hit.point.y - bounds.y) * (static_cast<float>(height) / bounds.height);
    // A point far outside the bounds (never given by the query) is ignored
    // rather than converted out of the integer range.
    constexpr float LIMIT = static_cast<float>(std::numeric_limits<int>::max() / 4);
    if (!(std::fabs(px) < LIMIT) || !(std::fabs(py) < LIMIT)) return;
    const PixelPoint c{static_cast<int>(px), static_cast<int>(py)};

    if (!Drawing) lastPos = c;
    const int r = erSize;
    const int x0 = std::clamp(std::min(c.x, lastPos.x) - r, 0, width);
    const int x1 = std::clamp(std::max(c.x, lastPos.x) + r, 0, width);
    const int y0 = std::clamp(std::min(c.y, lastPos.y) - r, 0, height);
    const int y1 = std::clamp(std::max(c.y, lastPos.y) + r, 0, height);
    const float r2 = static_cast<float>(r) * static_cast<float>(r);

    Box changed;
    if (!Drawing) {
        // The disc: integer squares are exact as floats at these sizes.
        for (int y = y0; y < y1; ++y) {
            Color32* row = m_Colors.data() + static_cast<std::size_t>(y) * width;
            const float dy = static_cast<float>(y - c.y);
            for (int x = x0; x < x1; ++x) {
                if (row[x] == zeroAlpha) continue;  // already erased: writing again changes nothing
                const float dx = static_cast<float>(x - c.x);
                if (dx * dx + dy * dy <= r2) ErasePixel(x, y, row[x], changed);
            }
        }
    } else if (c != lastPos) {
        // The capsule: distance to the nearest point of the segment lastPos..c.
        const float ox = static_cast<float>(lastPos.x);
        const float oy = static_cast<float>(lastPos.y);
        const float dx = static_cast<float>(c.x - lastPos.x);
        const float dy = static_cast<float>(c.y - lastPos.y);
        const float len2 = dx * dx + dy * dy;
        for (int y = y0; y < y1; ++y) {
            Color32* row = m_Colors.data() + static_cast<std::size_t>(y) * width;
            const float fy = static_cast<float>(y);
            for (int x = x0; x < x1; ++x) {
                if (row[x] == zeroAlpha) continue;
                const float fx = static_cast<float>(x);
                float t = ((fx - ox) * dx + (fy - oy) * dy) / len2;
                t = std::clamp(t, 0.0f, 1.0f);
                const float ex = fx - (ox + t * dx);
                const float ey = fy - (oy + t * dy);
                if (ex * ex + ey * ey <= r2) ErasePixel(x, y, row[x], changed);
            }
        }
    }
    // A held finger that has not moved (c equals lastPos) writes nothing.

    lastPos = c;
    CopyToTexture(changed);
    changedSinceRestore.Add(changed);
}

void ObjectEraser::CopyToTexture(const Box& box) {
    if (box.Empty()) return;
    Color32* target = m_Texture->Data();
    for (int y = box.y0; y < box.y1; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * width + box.x0;
        std::copy(m_Colors.begin() + static_cast<std::ptrdiff_t>(start),
                  m_Colors.begin() + static_cast<std::ptrdiff_t>(start + (box.x1 - box.x0)), target + start);
    }
    m_Texture->ApplyRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

void ObjectEraser::RestoreDefault() {
    if (!m_Texture || changedSinceRestore.Empty()) return;  // the picture is whole already
    const Box& box = changedSinceRestore;
    for (int y = box.y0; y < box.y1; ++y) {
        const auto start = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width + box.x0);
        std::copy(m_ColorDefault.begin() + start, m_ColorDefault.begin() + start + (box.x1 - box.x0),
                  m_Colors.begin() + start);
    }
    CopyToTexture(box);
    innerTransparent = defaultInnerTransparent;
    changedSinceRestore = {};
}

void ObjectEraser::RegisterType() {
    Engine::TypeRegistry::Register<ObjectEraser>("ObjectEraser")
        .Field("hintObject", &ObjectEraser::hintObject)
        .Field("_isAccept", &ObjectEraser::_isAccept)
        .Field("erSize", &ObjectEraser::erSize)
        .Method("showHint", &ObjectEraser::showHint);
}
