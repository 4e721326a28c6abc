// Erasing mechanics on pieces built in code: the stamp's shape and place,
// rubs that leave and re-enter a piece, overlapping pieces, decoy restore
// and the done test's border and threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/EngineSetup.h"
#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/ObjectEraser.h"

namespace {

using Engine::Color32;
using Engine::Vector2;

constexpr Color32 OPAQUE_RED{220, 60, 40, 255};

/// The stamp as the per-pixel rule states it: every pixel of the stamp's box
/// tested on its own (a disc first, then capsules from the previous point).
void DirectStamp(std::vector<Color32>& px, int w, int h, ObjectEraser::PixelPoint from, ObjectEraser::PixelPoint to,
                 bool first, int r) {
    const int x0 = std::clamp(std::min(to.x, from.x) - r, 0, w), x1 = std::clamp(std::max(to.x, from.x) + r, 0, w);
    const int y0 = std::clamp(std::min(to.y, from.y) - r, 0, h), y1 = std::clamp(std::max(to.y, from.y) + r, 0, h);
    const float r2 = static_cast<float>(r * r);
    const float ox = static_cast<float>(from.x), oy = static_cast<float>(from.y);
    const float dx = static_cast<float>(to.x - from.x), dy = static_cast<float>(to.y - from.y);
    if (!first && dx == 0.0f && dy == 0.0f) return;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            float ex = fx - static_cast<float>(to.x), ey = fy - static_cast<float>(to.y);
            if (!first) {
                const float t = std::clamp(((fx - ox) * dx + (fy - oy) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                ex = fx - (ox + t * dx), ey = fy - (oy + t * dy);
            }
            if (ex * ex + ey * ey <= r2) px[static_cast<std::size_t>(y) * w + x] = ObjectEraser::zeroAlpha;
        }
}

class ObjectEraserTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<Engine::World>();
        Engine::AddEngineModules(*world, true);
        Engine::GameObject* cam = Engine::GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->transform->SetPosition({0, 0, -10});
        camera = cam->AddComponent<Engine::Camera>();
        eraser = Engine::GameObject::Create("eraser")->AddComponent<Eraser>();
    }
    void TearDown() override { world.reset(); }

    /// A piece of `w` x `h` pixels (100 per unit) centred at `centre`, filled by `fill(x, y)`.
    template <class Fill>
    ObjectEraser* MakePiece(int w, int h, Vector2 centre, bool accepted, Fill fill, float z = 0.0f) {
        auto texture = std::make_shared<Engine::Texture2D>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) texture->SetPixel32(x, y, fill(x, y));
        Engine::GameObject* go = Engine::GameObject::Create("piece");
        go->transform->SetPosition({centre.x, centre.y, z});
        go->AddComponent<Engine::SpriteRenderer>()->sprite = Engine::Sprite::Create(texture);
        go->AddComponent<Engine::BoxCollider2D>()->size = {w / 100.0f, h / 100.0f};
        auto* piece = go->AddComponent<ObjectEraser>();
        piece->_isAccept = accepted;
        world->Step();
        return piece;
    }
    ObjectEraser* MakeSolid(int w, int h, Vector2 centre, bool accepted, float z = 0.0f) {
        return MakePiece(
            w, h, centre, accepted, [](int, int) { return OPAQUE_RED; }, z);
    }

    /// Screen point of the finger that puts the brush on pixel (px, py) of `piece`.
    Vector2 FingerFor(const ObjectEraser* piece, float px, float py) const {
        const Engine::Vector3 p = piece->transform->Position();
        const float wx = p.x - piece->m_Texture->Width() / 200.0f + (px + 0.5f) / 100.0f;
        const float wy = p.y - piece->m_Texture->Height() / 200.0f + (py + 0.5f) / 100.0f;
        const Engine::Vector3 s = camera->WorldToScreenPoint({wx, wy - Eraser::BRUSH_OFFSET, 0});
        return {s.x, s.y};
    }
    void Down(Vector2 screen) {
        Engine::Input::InjectPointerDown(screen);
        world->Step();
    }
    void Move(Vector2 screen) {
        Engine::Input::InjectPointerMove(screen);
        world->Step();
    }
    void Up() {
        Engine::Input::InjectPointerUp();
        world->Step();
    }

    static bool Erased(const ObjectEraser* piece, int x, int y) {
        return piece->m_Colors[static_cast<std::size_t>(y) * piece->m_Texture->Width() + x] == ObjectEraser::zeroAlpha;
    }
    static int CountErased(const ObjectEraser* piece) {
        int n = 0;
        for (Color32 c : piece->m_Colors) n += c == ObjectEraser::zeroAlpha;
        return n;
    }
    /// Rubs the finger through `rub` (piece pixels) and applies the rule's
    /// stamps for the same points to `expected`.
    void RubWithTheRule(const ObjectEraser* piece, const std::vector<ObjectEraser::PixelPoint>& rub,
                        std::vector<Color32>& expected, int w, int h) {
        for (std::size_t i = 0; i < rub.size(); ++i) {
            const Vector2 at = FingerFor(piece, static_cast<float>(rub[i].x), static_cast<float>(rub[i].y));
            if (i == 0) Down(at);
            else Move(at);
            DirectStamp(expected, w, h, i == 0 ? rub[i] : rub[i - 1], rub[i], i == 0, piece->erSize);
        }
        Up();
    }
    /// Pixels of `px` (w x h) inside the piece's border that are not opaque.
    static int InnerTransparent(const std::vector<Color32>& px, int w, int h) {
        const int mx = static_cast<int>(static_cast<float>(w) * ObjectEraser::BORDER_FRACTION),
                  my = static_cast<int>(static_cast<float>(h) * ObjectEraser::BORDER_FRACTION);
        int inner = 0;
        for (int y = my; y < h - my; ++y)
            for (int x = mx; x < w - mx; ++x) inner += px[static_cast<std::size_t>(y) * w + x].a < 255 ? 1 : 0;
        return inner;
    }

    std::unique_ptr<Engine::World> world;
    Engine::Camera* camera = nullptr;
    Eraser* eraser = nullptr;
};

TEST_F(ObjectEraserTest, FirstStampIsADiscOfTheBrushRadiusHalfAUnitAboveTheFinger) {
    ObjectEraser* piece = MakeSolid(300, 300, {0, 0}, true);
    ASSERT_EQ(eraser->objectErasers, std::vector<ObjectEraser*>{piece});
    EXPECT_EQ(piece->erSize, 65);
    EXPECT_EQ(piece->spriteRend->sprite->texture, piece->m_Texture);

    Down(FingerFor(piece, 150, 150));
    EXPECT_TRUE(piece->Drawing);
    EXPECT_EQ(piece->lastPos, (ObjectEraser::PixelPoint{150, 150}));
    struct Case {
        int dx, dy;
        bool erased;
    };
    // 45² + 46² = 4141 is inside 65² = 4225, 46² + 46² = 4232 is not. The
    // pixel box stops just short of c + r, so that edge of the disc stays.
    for (const Case c :
         {Case{-65, 0, true}, Case{64, 0, true}, Case{65, 0, false}, Case{0, -65, true}, Case{0, -66, false},
          Case{0, 64, true}, Case{0, 65, false}, Case{45, 46, true}, Case{46, 46, false}, Case{-46, -45, true}})
        EXPECT_EQ(Erased(piece, 150 + c.dx, 150 + c.dy), c.erased) << c.dx << "," << c.dy;
    // The working pixels are the texture's own: nothing to copy before an upload.
    EXPECT_EQ(piece->m_Colors.data(), piece->m_Texture->GetPixels32().data());
    EXPECT_EQ(piece->m_Colors.size(), piece->m_Texture->GetPixels32().size());
}

TEST_F(ObjectEraserTest, HoldingStillErasesNothingBeyondTheFirstDisc) {
    ObjectEraser* piece = MakeSolid(300, 300, {0, 0}, true);
    Down(FingerFor(piece, 150, 150));
    const int disc = CountErased(piece);
    EXPECT_GT(disc, 13000);
    for (int i = 0; i < 5; ++i) world->Step();
    Move(FingerFor(piece, 150, 150));
    EXPECT_EQ(CountErased(piece), disc);
    EXPECT_EQ(piece->TransparentInnerCount(), disc);
}

TEST_F(ObjectEraserTest, LeavingAndReenteringWithTheFingerHeldErasesTheBandBetween) {
    ObjectEraser* piece = MakeSolid(300, 300, {0, 0}, true);
    Down(FingerFor(piece, 20, 280));
    Move(FingerFor(piece, 20, 330));  // off the piece: no stamp, the rub goes on
    EXPECT_TRUE(piece->Drawing);
    Move(FingerFor(piece, 280, 330));
    EXPECT_FALSE(Erased(piece, 150, 280));
    Move(FingerFor(piece, 280, 280));  // back on: a capsule from the exit stamp
    EXPECT_TRUE(Erased(piece, 150, 280));
    EXPECT_TRUE(Erased(piece, 150, 280 - 65));
    EXPECT_FALSE(Erased(piece, 150, 280 - 66));
    Up();
    EXPECT_FALSE(piece->Drawing);

    // A new rub starts with a disc: nothing joins it to the last one.
    Down(FingerFor(piece, 20, 20));
    Up();
    Down(FingerFor(piece, 280, 20));
    EXPECT_FALSE(Erased(piece, 150, 20));
    EXPECT_TRUE(Erased(piece, 280 - 65, 20));
}

TEST_F(ObjectEraserTest, OverlappingPiecesOnlyTheOneTheQueryReportsIsStamped) {
    ObjectEraser* back = MakeSolid(200, 200, {0, 0}, true);
    ObjectEraser* front = MakeSolid(200, 200, {0.5f, 0}, true);  // created later, same depth: in front
    Down(FingerFor(front, 40, 100));
    EXPECT_GT(CountErased(front), 0);
    EXPECT_EQ(CountErased(back), 0);
    EXPECT_FALSE(back->Drawing);
}

TEST_F(ObjectEraserTest, DecoyRubbedAwayShowsItsWholePictureAgainAtRelease) {
    auto stripes = [](int x, int y) {
        return (x / 10 + y / 7) % 2 ? Color32(40, 90, 200) : Color32(250, 230, 40, 128);
    };
    ObjectEraser* decoy = MakePiece(200, 200, {0, 0}, false, stripes);
    const std::vector<Color32> source(decoy->m_Colors.begin(), decoy->m_Colors.end());
    const int sourceCount = decoy->TransparentInnerCount();
    EXPECT_GT(sourceCount, 0);  // half-transparent stripes count as erased from the start

    for (int round = 0; round < 2; ++round) {
        Down(FingerFor(decoy, 10, 100));
        for (int x = 30; x <= 190; x += 40) Move(FingerFor(decoy, static_cast<float>(x), 100));
        EXPECT_GT(CountErased(decoy), 20000);
        EXPECT_TRUE(decoy->Checkdone());
        Up();
        EXPECT_EQ(decoy->m_Texture->GetPixels32(), source) << "round " << round;
        EXPECT_EQ(decoy->TransparentInnerCount(), sourceCount);
    }
}

TEST_F(ObjectEraserTest, ErasingOnlyTheBorderNeverFinishesAPiece) {
    // 700 x 700: the border is 70 pixels wide, wider than the brush. The inner
    // part is transparent except a centred opaque square of 186 x 186, so 89%
    // of it is transparent; counting border pixels too would cross 90%.
    const auto picture = [](int x, int y) {
        const bool inner = x >= 70 && x < 630 && y >= 70 && y < 630;
        const bool square = x >= 257 && x < 443 && y >= 257 && y < 443;
        return !inner || square ? OPAQUE_RED : Color32(0, 0, 0, 0);
    };
    ObjectEraser* piece = MakePiece(700, 700, {0, 0}, true, picture);
    EXPECT_EQ(piece->InnerArea(), 560 * 560);
    EXPECT_EQ(piece->TransparentInnerCount(), 560 * 560 - 186 * 186);

    // One rub round the edge, brush centres 2 pixels inside it.
    Down(FingerFor(piece, 2, 2));
    for (int y = 102; y <= 697; y += 100) Move(FingerFor(piece, 2, static_cast<float>(std::min(y, 697))));
    Move(FingerFor(piece, 2, 697));
    for (int x = 102; x <= 697; x += 100) Move(FingerFor(piece, static_cast<float>(std::min(x, 697)), 697));
    Move(FingerFor(piece, 697, 697));
    for (int y = 597; y >= 2; y -= 100) Move(FingerFor(piece, 697, static_cast<float>(std::max(y, 2))));
    Move(FingerFor(piece, 697, 2));
    for (int x = 597; x >= 2; x -= 100) Move(FingerFor(piece, static_cast<float>(std::max(x, 2)), 2));
    Up();
    EXPECT_TRUE(Erased(piece, 0, 350));
    EXPECT_TRUE(Erased(piece, 350, 699));
    EXPECT_TRUE(Erased(piece, 699, 699));
    EXPECT_GT(CountErased(piece), 170000);
    EXPECT_EQ(piece->TransparentInnerCount(), 560 * 560 - 186 * 186);
    EXPECT_FALSE(piece->Checkdone());

    // A disc on the opaque square tips it over.
    Down(FingerFor(piece, 350, 350));
    Up();
    EXPECT_TRUE(piece->Checkdone());
}

TEST_F(ObjectEraserTest, DoneAtNinetyPercentOfTheInnerPartAsAWidenedFloatRatio) {
    // 100 x 100: margins 10, inner area 6400. 5760 / 6400 is 0.9 exactly, but
    // as a float it widens to 0.8999999762 and falls short.
    struct Case {
        int transparentInner;
        bool accepted;
        bool done;
    };
    for (const Case c : {Case{5760, true, false}, Case{5761, true, true}, Case{6400, true, true}, Case{0, true, false},
                         Case{0, false, true}}) {
        int left = c.transparentInner;
        auto fill = [&left](int x, int y) {
            const bool inner = x >= 10 && x < 90 && y >= 10 && y < 90;
            if (!inner) return Color32(0, 0, 0, 0);  // the border never counts
            if (left > 0) {
                --left;
                return Color32(255, 255, 255, 254);  // any alpha below full counts
            }
            return OPAQUE_RED;
        };
        ObjectEraser* piece = MakePiece(100, 100, {0, 0}, c.accepted, fill);
        EXPECT_EQ(piece->TransparentInnerCount(), c.transparentInner);
        EXPECT_EQ(piece->Checkdone(), c.done) << c.transparentInner << (c.accepted ? " accepted" : " decoy");
        Engine::GameObject::Destroy(piece->gameObject);
        world->Step();
    }
    EXPECT_TRUE(eraser->objectErasers.empty());
}

}  // namespace

TEST_F(ObjectEraserTest, RubsAcrossEdgesAndCornersEraseExactlyThePixelsOfThePerPixelRule) {
    constexpr int W = 300, H = 200;
    // Opaque with translucent stripes, which count as erased from the start.
    const auto fill = [](int x, int y) { return (x / 7 + y / 5) % 4 == 0 ? Color32(10, 200, 90, 120) : OPAQUE_RED; };
    ObjectEraser* piece = MakePiece(W, H, {0, 0}, true, fill);
    std::vector<Color32> expected(static_cast<std::size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) expected[static_cast<std::size_t>(y) * W + x] = fill(x, y);

    using P = ObjectEraser::PixelPoint;
    const std::vector<std::vector<P>> rubs = {
        {{5, 190}, {60, 150}, {61, 150}, {61, 150}, {200, 20}, {299, 1}},  // corner to corner, a held finger
        {{150, 100}, {150, 199}, {10, 100}, {11, 101}, {12, 101}},         // straight down to the edge, short moves
        {{290, 100}, {0, 100}},                                            // a long stroke across the piece
        {{40, 5}},                                                         // a tap
    };
    for (const auto& rub : rubs) RubWithTheRule(piece, rub, expected, W, H);
    EXPECT_TRUE(piece->m_Texture->GetPixels32() == expected);
    EXPECT_EQ(piece->TransparentInnerCount(), InnerTransparent(expected, W, H));
}

TEST_F(ObjectEraserTest, RubsAtManyRadiiAndDirectionsEraseExactlyThePixelsOfThePerPixelRule) {
    // Short and long moves in every direction, steps of one pixel, moves along
    // rows and columns, points on and near the edges; radii from a pixel to
    // more than the piece (the largest takes the stamp's general path).
    constexpr int W = 257, H = 183;
    const auto fill = [](int x, int y) { return (x / 9 + y / 4) % 5 == 0 ? Color32(10, 200, 90, 120) : OPAQUE_RED; };
    using P = ObjectEraser::PixelPoint;
    std::vector<std::vector<P>> rubs = {
        {{128, 90}, {129, 90}, {129, 91}, {128, 92}, {127, 92}, {126, 91}, {126, 90}, {127, 89}},
        {{20, 20}, {20, 160}, {230, 160}, {230, 20}, {21, 21}},
        {{0, 0}, {256, 182}, {0, 182}, {256, 0}},
        {{60, 100}, {72, 100}, {84, 101}, {96, 103}, {108, 106}, {117, 115}, {120, 127}, {119, 139}},
        {{200, 40}, {188, 40}, {176, 52}, {176, 64}, {164, 76}, {150, 77}, {137, 64}},
    };
    // A deterministic scribble of moves from 1 to 40 pixels.
    unsigned seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    std::vector<P> scribble = {{100, 100}};
    for (int i = 0; i < 40; ++i) {
        const P last = scribble.back();
        scribble.push_back(
            {std::clamp(last.x + next(81) - 40, 0, W - 1), std::clamp(last.y + next(81) - 40, 0, H - 1)});
    }
    rubs.push_back(scribble);

    for (const int r : {1, 2, 3, 6, 17, 65, 130, 2100}) {
        SCOPED_TRACE(r);
        ObjectEraser* piece = MakePiece(W, H, {0, 0}, true, fill);
        piece->erSize = r;
        std::vector<Color32> expected(static_cast<std::size_t>(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) expected[static_cast<std::size_t>(y) * W + x] = fill(x, y);
        for (const auto& rub : rubs) {
            RubWithTheRule(piece, rub, expected, W, H);
            ASSERT_TRUE(piece->m_Texture->GetPixels32() == expected);
        }
        EXPECT_EQ(piece->TransparentInnerCount(), InnerTransparent(expected, W, H));
        Engine::GameObject::Destroy(piece->gameObject);
        world->Step();
    }
}
