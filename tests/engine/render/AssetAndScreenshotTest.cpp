/*
 * Checks how pictures travel between files, sprites and the drawn frame: missing files,
 * screenshots loaded back as assets, sprites named in scene data, and how long loaded pictures
 * stay in memory. Each test gets a temporary content folder, filled with screenshots or a copied
 * picture, and reads it through Sprite::LoadAsset. The content and cooked folders and the log sink
 * are global settings, so the fixture replaces them for the test and puts them back afterwards.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Resources.h"
#include "engine/data/Template.h"
#include "engine/log/Debug.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/threading/WorkerPool.h"
#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

// Capture is handed over as a plain function and can't reach the fixture, so the lines live in a
// static. They outlast a single test, which is why SetUp clears them.
std::vector<std::string>& Logged() {
    static std::vector<std::string> lines;
    return lines;
}
// Copies the text, since a string_view doesn't keep its characters alive after the call.
void Capture(LogLevel, std::string_view line) { Logged().emplace_back(line); }

class AssetAndScreenshotTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        Logged().clear();
        Debug::SetCaptureSink(&Capture);
        // The old folders must be read before the setters below replace them, or TearDown would
        // restore the temporary ones.
        savedContent = Resources::ContentDir();
        savedCooked = Resources::CookedDir();
        // The test's name is part of the path, so tests with different names don't share files.
        dir = std::filesystem::temp_directory_path() /
              ("render_assets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Only the content folder is created. The cooked folder is just a path, so the pictures
        // here come from content.
        std::filesystem::create_directories(dir / "content" / "art");
        Resources::SetContentDir(dir / "content");
        Resources::SetCookedDir(dir / "cooked");
    }
    void TearDown() override {
        // The global settings are restored before the folder is deleted, so they don't go on
        // pointing at a removed path.
        Debug::SetCaptureSink(nullptr);
        Resources::SetContentDir(savedContent);
        Resources::SetCookedDir(savedCooked);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir, savedContent, savedCooked;
};

// A missing picture still yields a usable sprite, marked as a placeholder, so callers get
// something to draw instead of null.
TEST_F(AssetAndScreenshotTest, MissingPictureLogsItsNameAndShowsTheChecker) {
    auto sprite = Sprite::LoadAsset("art/not_there");
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->placeholder);
    bool named = false;
    // Other lines may be logged too, so it is enough that one of them contains the name.
    for (const auto& line : Logged()) named = named || line.find("art/not_there") != std::string::npos;
    EXPECT_TRUE(named);
    AddSprite("missing", sprite, {0, 0, 0});  // 64x64 checker of 16-pixel cells at frame x 328..391, y 608..671
    Frame();
    // Cells alternate from black at the top left. x 346 is (346 - 328) / 16 = column 1 and y 626
    // is row 1, so each lies one cell away from the black corner and is magenta.
    EXPECT_TRUE(PixelIs(330, 610, Color::Black()));
    EXPECT_TRUE(PixelIs(346, 610, {1, 0, 1, 1}));
    EXPECT_TRUE(PixelIs(330, 626, {1, 0, 1, 1}));
}

TEST_F(AssetAndScreenshotTest, ScreenshotRoundTripsThroughAPictureAsset) {
    AddSprite("s", SolidSprite(100, 100, {1, 0, 0, 1}), {0, 0, 0});
    Frame();
    // Saved inside the content folder so that the asset name "art/shot" finds it.
    const auto file = dir / "content" / "art" / "shot.png";
    ASSERT_TRUE(display.SaveScreenshot(file.string()));
    // No extension: ".png" is tried.
    auto sprite = Sprite::LoadAsset("art/shot");
    ASSERT_TRUE(sprite);
    EXPECT_FALSE(sprite->placeholder);
    EXPECT_EQ(sprite->texture->Width(), 720);
    EXPECT_EQ(sprite->texture->Height(), 1280);
    // Frame (360, 640) is texture row 1280 - 1 - 640 from the bottom.
    EXPECT_EQ(sprite->texture->GetPixel32(360, 639), Color32(255, 0, 0, 255));
    // Away from the red square the saved picture holds the black background, fully opaque.
    EXPECT_EQ(sprite->texture->GetPixel32(10, 10), Color32(0, 0, 0, 255));
    EXPECT_EQ(Sprite::LoadAsset("art/shot"), sprite);  // shared, loaded once
}

TEST_F(AssetAndScreenshotTest, UnwritableScreenshotFailsQuietly) {
    Frame();
    // The parent folder was not created, so the file can't be written and the call has to answer
    // with false.
    EXPECT_FALSE(display.SaveScreenshot((dir / "no_such_dir" / "x.png").string()));
}

// Follows a sprite from JSON through Template::Compile and Instantiate to pixels on the frame,
// with the layer and mask mode given by name.
TEST_F(AssetAndScreenshotTest, SpriteFieldLoadsFromSceneData) {
    // The content folder now points at the temporary one, so the picture has to be copied there
    // before the scene data can name it.
    std::filesystem::copy_file(std::filesystem::path(GAME_SOURCE_DIR) / "tests/engine/render/golden/quad_red_green.png",
                               dir / "content" / "art" / "quad.png");
    nlohmann::json doc = nlohmann::json::parse(R"({"objects":[{"name":"q","components":[
        {"type":"SpriteRenderer","sprite":"art/quad.png","sortingLayer":"Default","sortingOrder":3,
         "maskInteraction":"VisibleOutsideMask","color":[1,1,1,1]}]}]})");
    std::string error;
    auto tpl = Template::Compile("quad", doc, false, error);
    ASSERT_TRUE(tpl) << error;
    GameObject* go = tpl->Instantiate();
    ASSERT_TRUE(go);
    auto* sr = go->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(sr && sr->sprite);
    EXPECT_FALSE(sr->sprite->placeholder);
    EXPECT_EQ(sr->sortingOrder, 3);
    EXPECT_EQ(sr->maskInteraction, SpriteMaskInteraction::VisibleOutsideMask);
    Frame();
    // The 4x4 file: top half red, bottom half green, drawn 4x4 at the centre.
    EXPECT_TRUE(PixelIs(359, 638, {1, 0, 0, 1}));
    EXPECT_TRUE(PixelIs(359, 641, {0, 1, 0, 1}));
}

}  // namespace
}  // namespace Engine::Testing

namespace Engine::Testing {
namespace {

using PictureCacheTest = AssetAndScreenshotTest;

TEST_F(PictureCacheTest, PicturesDecodedAheadMatchAndUnusedOnesAreFreedBeyondTheBound) {
    constexpr int COUNT = 15;
    for (int i = 0; i < COUNT; ++i) {
        // Each file gets its own red level, for example 3 / 15 = 0.2 for picture 3, so a mixed-up
        // picture shows as a wrong colour.
        camera->backgroundColor = {static_cast<float>(i) / COUNT, 0.5f, 0.25f, 1};
        Frame();
        ASSERT_TRUE(
            display.SaveScreenshot((dir / "content" / "art" / ("cache" + std::to_string(i) + ".png")).string()));
    }
    const auto name = [](int i) { return "art/cache" + std::to_string(i) + ".png"; };
    const auto colourOf = [](int i) { return Color32::From({static_cast<float>(i) / COUNT, 0.5f, 0.25f, 1}); };

    // Decoded on a worker, taken by the load: the same pixels as a load from the file.
    Sprite::DecodeAhead({name(0), name(1)});
    // Waits until the worker is done, so the loads below find decoded pictures ready.
    WorkerPool::WaitIdle();
    const auto ahead = Sprite::LoadAsset(name(0));
    ASSERT_FALSE(ahead->placeholder);
    EXPECT_EQ(ahead->texture->GetPixel32(5, 5), colourOf(0));
    EXPECT_EQ(Sprite::LoadAsset(name(1))->texture->GetPixel32(700, 1200), colourOf(1));

    // A picture in use stays shared however many others come and go; an
    // unused one is freed once enough others were loaded after it.
    const std::weak_ptr<Sprite> unused = Sprite::LoadAsset(name(2));
    // These sprites are dropped straight after the check, so nothing but the cache can hold them.
    for (int i = 3; i < COUNT; ++i) EXPECT_EQ(Sprite::LoadAsset(name(i))->texture->GetPixel32(1, 1), colourOf(i));
    // The test still holds picture 0, so loading it again must give the same object, not a second
    // copy.
    EXPECT_EQ(Sprite::LoadAsset(name(0)), ahead);
    for (int i = 3; i < COUNT; ++i) Sprite::LoadAsset(name(i));
    // The weak pointer doesn't keep picture 2 alive; it expires when the cache lets go, here after
    // two rounds of 12 other loads.
    EXPECT_TRUE(unused.expired());
}

TEST_F(PictureCacheTest, ASwitchFreesThePicturesOfTheObjectsDestroyedInItsFrame) {
    for (int i = 0; i < 3; ++i) {
        camera->backgroundColor = {0.1f * static_cast<float>(i), 0.5f, 0.25f, 1};
        Frame();
        ASSERT_TRUE(
            display.SaveScreenshot((dir / "content" / "art" / ("switch" + std::to_string(i) + ".png")).string()));
    }
    const auto name = [](int i) { return "art/switch" + std::to_string(i) + ".png"; };
    const auto shown = [&](const char* object, int picture) {
        GameObject* go = GameObject::Create(object);
        go->AddComponent<SpriteRenderer>()->sprite = Sprite::LoadAsset(name(picture));
        return go;
    };
    // The old level shows pictures 0 and 1; the new one, made in the same
    // frame the old one is destroyed, shows 1 and 2.
    GameObject* oldA = shown("old a", 0);
    GameObject* oldB = shown("old b", 1);
    Frame();
    // Weak pointers watch the pictures without keeping them alive, so only the renderers and the
    // cache decide their fate.
    const std::weak_ptr<Sprite> onlyOld = Sprite::LoadAsset(name(0));
    const std::weak_ptr<Sprite> kept = Sprite::LoadAsset(name(1));
    GameObject::Destroy(oldA);
    GameObject::Destroy(oldB);
    GameObject* newB = shown("new b", 1);
    shown("new c", 2);
    // Asked for now but carried out at the end of the frame. By then the destroyed objects have
    // let go of picture 0, while the new ones hold 1 and 2.
    Sprite::ReleaseUnusedAtFrameEnd();
    Frame();
    EXPECT_TRUE(onlyOld.expired()) << "a picture only the destroyed objects showed outlives the switch";
    ASSERT_FALSE(kept.expired());
    EXPECT_EQ(newB->GetComponent<SpriteRenderer>()->sprite, kept.lock()) << "a picture both levels show is loaded once";
    // Without the ask, an unused picture stays among the recent ones.
    const std::weak_ptr<Sprite> recent = Sprite::LoadAsset(name(0));
    Frame();
    EXPECT_FALSE(recent.expired());
}

}  // namespace
}  // namespace Engine::Testing
