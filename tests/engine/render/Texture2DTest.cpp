/*
 * Checks a texture's pixel array and how its contents reach the screen, using whole frames drawn
 * by the render fixture. Most tests take one path: write pixels, send them with Apply, ApplyRect
 * or ApplyClearedSpans, call Frame, then look at the captured pixels. Once a texture has been
 * drawn, a pixel write alone changes nothing on screen until an upload covers it. Partial uploads
 * are judged against the frame that a whole Apply gives for the same pixels.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <vector>

#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

using Texture2DTest = RenderFixture;

TEST_F(Texture2DTest, PixelsRunFromTheBottomRowAndReadsClamp) {
    Texture2D t(4, 3);
    t.SetPixel(1, 0, RED);
    EXPECT_EQ(t.GetPixels32()[1], Color32(255, 0, 0, 255));  // index y * W + x, row 0 at the bottom
    t.SetPixel(3, 2, GREEN);
    // Index 2 * 4 + 3 = 11 is the last of the 12 pixels, the top right corner.
    EXPECT_EQ(t.GetPixels()[2 * 4 + 3], GREEN);
    EXPECT_EQ(t.GetPixel(50, 90), GREEN);  // clamped to (3, 2)
    EXPECT_EQ(t.GetPixel(-1, -7), t.GetPixel(0, 0));
    t.SetPixel(4, 0, RED);  // outside: ignored
    t.SetPixel(-1, 2, RED);
    // Reads clamp but writes do not: a clamped write to (4, 0) would have turned (3, 0) red.
    EXPECT_EQ(t.GetPixel(3, 0), Color::Clear());
    t.SetPixels(std::vector<Color>(5, RED));  // wrong count: ignored
    // Five colours do not fill 4 * 3 = 12 pixels. Had the first five been copied anyway, (0, 0)
    // would be red.
    EXPECT_EQ(t.GetPixel(0, 0), Color::Clear());
}

TEST_F(Texture2DTest, BottomRowIsDrawnAtTheBottom) {
    auto t = SolidTexture(100, 100, GREEN);
    for (int x = 0; x < 100; ++x) t->SetPixel(x, 0, RED);
    AddSprite("s", Sprite::Create(t), {0, 0, 0});
    Frame();
    // Frame y grows downwards while texture y grows upwards, so texture row 0 lands on frame row
    // 689 and row 99 on 590.
    EXPECT_TRUE(PixelIs(360, 689, RED));
    EXPECT_TRUE(PixelIs(360, 590, GREEN));
}

TEST_F(Texture2DTest, ApplyRectSendsOnlyTheRectangle) {
    auto t = SolidTexture(100, 100, RED);
    AddSprite("s", Sprite::Create(t), {0, 0, 0});  // frame x 310..409, y 590..689
    Frame();
    // The counter runs on over the texture's life, so later checks subtract this value. The first
    // draw sends the whole texture without any Apply.
    const std::uint64_t first = t->UploadedPixels();
    EXPECT_EQ(first, 100u * 100u);

    // Every pixel turns green in the array, so red left in a later frame marks a pixel that was
    // not sent.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) t->SetPixel(x, y, GREEN);
    t->ApplyRect(10, 20, 30, 40);  // texture x 10..39, y 20..59 (from the bottom)
    EXPECT_EQ(t->UploadedPixels() - first, 30u * 40u);
    Frame();
    // Texture pixel (x, y) shows at frame (310 + x, 689 - y). The corners (10, 20) and (39, 59)
    // are the first and last pixels of the rectangle.
    EXPECT_TRUE(PixelIs(310 + 10, 689 - 20, GREEN));
    EXPECT_TRUE(PixelIs(310 + 39, 689 - 59, GREEN));
    EXPECT_TRUE(PixelIs(310 + 40, 689 - 30, RED));  // just right of the rectangle: not sent
    EXPECT_TRUE(PixelIs(310 + 20, 689 - 60, RED));  // just above it
    EXPECT_TRUE(PixelIs(310 + 80, 689 - 80, RED));

    t->ApplyRect(90, 90, 50, 50);  // clipped to 10x10
    EXPECT_EQ(t->UploadedPixels() - first, 30u * 40u + 100u);
    // Pixel (80, 80) lies in neither rectangle, so only the whole upload can turn it green.
    t->Apply();
    Frame();
    EXPECT_TRUE(PixelIs(310 + 80, 689 - 80, GREEN));
}

TEST_F(Texture2DTest, RectUploadsShowTheSameFrameAsAWholeUpload) {
    // Red and blue differ everywhere, so a missed swap or flip shows.
    const auto pattern = [](int x, int y, int salt) {
        // The casts wrap at 256, which keeps the pattern varied: x = 100 with salt 0 gives 300,
        // stored as 44.
        return Color32(static_cast<std::uint8_t>(x * 3 + salt), static_cast<std::uint8_t>(y * 5),
                       static_cast<std::uint8_t>(255 - x - salt), 255);
    };
    // 203 is 50 * 4 + 3, so even a full row leaves a tail after the four-pixel steps.
    constexpr int W = 203, H = 151;
    auto t = std::make_shared<Texture2D>(W, H, FilterMode::Point);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) t->SetPixel32(x, y, pattern(x, y, 0));
    AddSprite("s", Sprite::Create(t), {0, 0, 0});
    Frame();
    // A copy, since the next Frame replaces the captured pixels.
    const std::vector<Color32> before = frame;

    struct Rect {
        int x, y, w, h;
    };
    // Widths of 1 to 7 (the four-pixel steps' tails), the texture's edges, and one clipped.
    for (const Rect r : {Rect{0, 0, 1, 1}, Rect{10, 20, 3, 40}, Rect{50, 7, 5, 1}, Rect{W - 7, H - 9, 7, 9},
                         Rect{0, 60, W, 2}, Rect{120, 0, 2, H}, Rect{190, 140, 40, 40}}) {
        // The loops stop at the texture's edge while ApplyRect gets the full size. Rect{190, 140,
        // 40, 40} changes x 190..202 and y 140..150 and leaves the clipping to the call.
        for (int y = r.y; y < std::min(H, r.y + r.h); ++y)
            for (int x = r.x; x < std::min(W, r.x + r.w); ++x) t->SetPixel32(x, y, pattern(x, y, 77));
        t->ApplyRect(r.x, r.y, r.w, r.h);
    }
    Frame();
    const std::vector<Color32> partial = frame;
    // Without this, the last comparison would also pass if no upload ever reached the screen.
    EXPECT_NE(partial, before);
    t->Apply();
    Frame();
    EXPECT_EQ(partial, frame);
}

TEST_F(Texture2DTest, ClearedSpansShowTheSameFrameAsAWholeUploadAndCountOnlyTheirPixels) {
    const auto pattern = [](int x, int y) {
        return Color32(static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 5),
                       static_cast<std::uint8_t>(255 - x), 255);
    };
    constexpr int W = 203, H = 151;
    auto t = std::make_shared<Texture2D>(W, H, FilterMode::Point);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) t->SetPixel32(x, y, pattern(x, y));
    AddSprite("s", Sprite::Create(t), {0, 0, 0});
    Frame();
    const std::vector<Color32> before = frame;

    // Single pixels, the texture's corners and edges, far apart rows, and
    // spans reaching outside (clipped) or wholly outside (dropped).
    const std::vector<Texture2D::RowSpan> spans = {{0, 0, 1},    {0, W - 5, W + 9}, {3, 40, 41},  {4, 39, 42},
                                                   {60, -7, 20}, {60, 30, 31},      {61, 0, W},   {H - 1, 100, 103},
                                                   {H, 10, 20},  {-1, 10, 20},      {90, 50, 50}, {95, 70, 60}};
    std::uint64_t inside = 0;
    // A span is a row, a first x and an end x that is not included, so {3, 40, 41} is one pixel.
    // {0, W - 5, W + 9} leaves 5 pixels, {60, -7, 20} leaves 20, and the empty {90, 50, 50} and
    // reversed {95, 70, 60} leave none. No two spans overlap, so the sum is 237.
    for (const Texture2D::RowSpan s : spans) {
        if (s.y < 0 || s.y >= H) continue;
        for (int x = std::max(s.x0, 0); x < std::min(s.x1, W); ++x, ++inside)
            t->SetPixel32(x, s.y, Color32(0, 0, 0, 0));
    }
    const std::uint64_t sent = t->UploadedPixels();
    const std::uint64_t version = t->ContentVersion();
    // The array was cleared in the loop above. The later Apply sends that array, so both uploads
    // must lead to the same picture.
    t->ApplyClearedSpans(spans);
    EXPECT_EQ(t->UploadedPixels() - sent, inside);
    EXPECT_GT(t->ContentVersion(), version);
    Frame();
    const std::vector<Color32> partial = frame;
    EXPECT_NE(partial, before);
    t->Apply();
    Frame();
    EXPECT_EQ(partial, frame);
}

TEST_F(Texture2DTest, PointFilteringKeepsHardEdgesBilinearBlends) {
    auto t = std::make_shared<Texture2D>(2, 1, FilterMode::Point);
    t->SetPixel(0, 0, Color::Black());
    t->SetPixel(1, 0, Color::White());
    // Half a texture pixel per world unit: each texel covers 200 frame pixels (x 160..359, 360..559).
    AddSprite("s", Sprite::Create(t, {0, 0, 2, 1}, {0.5f, 0.5f}, 0.5f), {0, 0, 0});
    // Red is neither black nor white and has r = 255, so a sprite that was not drawn fails each
    // check below.
    camera->backgroundColor = {1, 0, 0, 1};
    Frame();
    EXPECT_TRUE(PixelIs(350, 640, Color::Black()));
    EXPECT_TRUE(PixelIs(370, 640, Color::White()));

    // The new filter must take effect at the next frame without another Apply.
    t->filterMode = FilterMode::Bilinear;
    Frame();
    // The texel centres are near x 260 and 460. Outside them there is no second texel to blend
    // with, so 170 and 550 keep pure colours, while 360 lies halfway between.
    EXPECT_TRUE(PixelIs(170, 640, Color::Black()));
    EXPECT_TRUE(PixelIs(550, 640, Color::White()));
    const Color32 middle = Pixel(360, 640);
    EXPECT_GT(middle.r, 60);
    EXPECT_LT(middle.r, 200);
}

}  // namespace
}  // namespace Engine::Testing
