// The engine's demo scene (content/scenes/Demo.json), loaded as the app loads
// it: every feature it shows must be there and alive after two seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineSetup.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/TrackEntry.h"
#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Debug.h"
#include "engine/render/DisplayModule.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace {

using namespace Engine;

// Kept outside the fixture because the sink is a plain function, which cannot carry a fixture
// pointer. It outlives each test, so SetUp empties it.
std::vector<std::string> warnings;
void CaptureWarnings(LogLevel level, std::string_view message) {
    // Relies on LogLevel being ordered by severity: Warning and whatever ranks above it are kept.
    if (level >= LogLevel::Warning) warnings.emplace_back(message);
}

// Gives each test its own world with the scene loaded and two seconds already run, so the tests
// start from the same point and cannot disturb each other's objects.
class DemoSceneTest : public ::testing::Test {
protected:
    // The order matters: types are registered before the scene is read, and the sink is in place
    // before the world exists, so warnings from setting up and loading are caught too.
    void SetUp() override {
        RegisterEngineTypes();
        warnings.clear();
        Debug::SetCaptureSink(&CaptureWarnings);
        world = std::make_unique<World>();
        AddEngineModules(*world, true);
        // A failed load is fatal: SetUp ends here and the test body is not run, though TearDown
        // still is.
        ASSERT_TRUE(world->LoadSceneNow("Demo"));
        world->RunFor(2.0f);
    }
    void TearDown() override {
        // The world goes first, while the sink is still set, so what it logs during destruction is
        // captured as well.
        world.reset();
        Debug::SetCaptureSink(nullptr);
    }

    // A missing object is recorded as a failure but does not stop the test. Null is still
    // returned, so callers have to check before using the result.
    GameObject* Shown(const std::string& path) const {
        GameObject* go = world->Find(path);  // Find only answers shown objects
        EXPECT_NE(go, nullptr) << path << " is missing or hidden";
        return go;
    }
    template <class T>
    T* EnabledOn(const std::string& path) const {
        // Null comes back for a missing object or component. A disabled component is reported as a
        // failure but still returned, so the test can go on to examine it.
        GameObject* go = Shown(path);
        T* c = go ? go->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        if (c) {
            EXPECT_TRUE(c->IsEnabled()) << path;
        }
        return c;
    }

    /// The current frame's pixel under a world point.
    Color32 PixelAt(Vector3 worldPoint) const {
        int w = 0, h = 0;
        // Reads the whole frame anew on each call and fills in w and h, so the answer belongs to
        // the latest Step, not to an earlier one.
        const auto pixels = world->GetModule<DisplayModule>()->display.ReadPixels(w, h);
        const Vector3 s = Camera::Main()->WorldToScreenPoint(worldPoint);
        // Rounds to the nearest pixel. There is no vertical flip, so this relies on screen points
        // and pixel rows counting in the same direction.
        const int x = static_cast<int>(std::lround(s.x)), y = static_cast<int>(std::lround(s.y));
        EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << "(" << x << ", " << y << ") outside the frame";
        // The EXPECT above does not return, so this check is what keeps the index inside the
        // buffer.
        if (x < 0 || x >= w || y < 0 || y >= h) return {};
        // Rows lie one after another: with w = 640, the pixel (3, 2) is at 2 * 640 + 3 = 1283. The
        // cast makes the product use size_t instead of int.
        return pixels[static_cast<std::size_t>(y) * w + x];
    }

    std::unique_ptr<World> world;
};

TEST_F(DemoSceneTest, LoadsWithoutWarningsAndShowsEveryFeature) {
    // Covers loading and the two seconds run in SetUp; each captured line becomes a failure of its
    // own, showing its text.
    for (const auto& w : warnings) ADD_FAILURE() << "logged: " << w;

    // Sprites: four overlapping pictures, each on its own sorting order.
    std::vector<int> orders;
    for (const char* name : {"SortingDemo/Disc0", "SortingDemo/Emoji1", "SortingDemo/Apple2", "SortingDemo/Star3"}) {
        auto* sr = EnabledOn<SpriteRenderer>(name);
        ASSERT_NE(sr, nullptr);
        // A sprite can be present and still be flagged as a placeholder, so a null check alone
        // would not show that the picture is there.
        EXPECT_FALSE(sr->sprite == nullptr || sr->sprite->placeholder) << name << " has no picture";
        orders.push_back(sr->sortingOrder);
    }
    // Collected in the order of the names above, so each object's sorting order must equal the
    // digit that ends its name.
    EXPECT_EQ(orders, (std::vector<int>{0, 1, 2, 3}));

    // Stroke with rounded ends.
    auto* line = EnabledOn<LineRenderer>("Stroke");
    ASSERT_NE(line, nullptr);
    EXPECT_GE(line->PositionCount(), 2);
    EXPECT_GT(line->numCapVertices, 0);

    // Text and buttons on a canvas.
    auto* title = EnabledOn<Text>("Canvas/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Engine demo");
    EXPECT_NE(EnabledOn<Canvas>("Canvas"), nullptr);
    for (const char* name : {"Canvas/ButtonBurst", "Canvas/ButtonSpin", "Canvas/ButtonBounce"}) {
        auto* button = EnabledOn<Button>(name);
        ASSERT_NE(button, nullptr);
        // Exactly one binding: a second would make a single tap call something more than the one
        // intended method.
        EXPECT_EQ(button->onClick.bindings.size(), 1u) << name;
    }

    // Particles thrown on awake are still in flight.
    auto* burst = EnabledOn<ParticleSystem>("Burst");
    ASSERT_NE(burst, nullptr);
    EXPECT_TRUE(burst->IsPlaying());

    // The bouncing star's animator plays its looping default state.
    auto* bouncer = EnabledOn<Animator>("Bouncer");
    ASSERT_NE(bouncer, nullptr);
    EXPECT_EQ(bouncer->GetCurrentStateName(), "bounce");
    EXPECT_TRUE(bouncer->IsPlaying());

    // The skeleton idles, looping, with its bones made and shown.
    auto* robot = EnabledOn<SkeletonAnimation>("Robot");
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(robot->Skeleton(), nullptr);
    // Asks for what plays on track 0; the result can be null, so it is asserted before its name is
    // read.
    const TrackEntry* idle = robot->AnimationState().GetCurrent(0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->AnimationName(), "idle");
    // Bones are found by path like other objects, so renaming or reparenting one in the skeleton
    // data breaks this list.
    for (const char* bone : {"Robot/Skeleton/root/body", "Robot/Skeleton/root/body/head",
                             "Robot/Skeleton/root/body/shoulderL/armL", "Robot/Skeleton/root/body/shoulderR/armR"})
        EXPECT_NE(EnabledOn<SpriteRenderer>(bone), nullptr);

    // The lens: a mask over the hidden picture, moved by its animator.
    auto* hidden = EnabledOn<SpriteRenderer>("MaskDemo/Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->maskInteraction, SpriteMaskInteraction::VisibleInsideMask);
    EXPECT_NE(EnabledOn<SpriteRenderer>("MaskDemo/Cover"), nullptr);
    EXPECT_NE(EnabledOn<SpriteMask>("MaskDemo/Lens"), nullptr);
    auto* sweep = EnabledOn<Animator>("MaskDemo/Lens");
    ASSERT_NE(sweep, nullptr);
    EXPECT_TRUE(sweep->IsPlaying());
}

TEST_F(DemoSceneTest, FeaturesMoveOverTime) {
    GameObject* lensObject = Shown("MaskDemo/Lens");
    GameObject* starObject = Shown("Bouncer/star");
    GameObject* headObject = Shown("Robot/Skeleton/root/body/head");
    ASSERT_TRUE(lensObject && starObject && headObject);
    Transform* lens = lensObject->transform;
    Transform* star = starObject->transform;
    Transform* head = headObject->transform;
    // Local values are compared so that the movement of a parent cannot pass for the part's own.
    const float lensX = lens->LocalPosition().x, starY = star->LocalPosition().y, headTurn = head->LocalRotation();
    // Continues from the two seconds of SetUp. The length matters: after a whole number of loops a
    // part would be back where it was and seem to stand still.
    world->RunFor(0.3f);
    EXPECT_GT(std::fabs(lens->LocalPosition().x - lensX), 0.1f) << "the lens stands still";
    EXPECT_GT(std::fabs(star->LocalPosition().y - starY), 0.05f) << "the star does not bounce";
    EXPECT_GT(std::fabs(head->LocalRotation() - headTurn), 0.5f) << "the skeleton does not idle";
}

// A tap on each button (through the UI hit test) runs the method its data names.
TEST_F(DemoSceneTest, TappingAButtonCallsItsBoundMethod) {
    auto* burst = EnabledOn<ParticleSystem>("Burst");
    auto* bouncer = EnabledOn<Animator>("Bouncer");
    ASSERT_NE(burst, nullptr);
    ASSERT_NE(bouncer, nullptr);
    // Returns nothing because ASSERT_NE needs a void function. A failed assert leaves just this
    // lambda; the test itself continues with its next check.
    auto tap = [this](const std::string& path) {
        GameObject* button = Shown(path);
        auto* rect = button ? button->GetComponent<UIRect>() : nullptr;
        ASSERT_NE(rect, nullptr) << path;
        const Rect r = rect->ScreenRect();
        const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
        Input::InjectPointerDown(centre);
        // The press gets a frame of its own before the release is injected; without this Step both
        // would arrive in the same frame.
        world->Step();
        Input::InjectPointerUp();
        world->Step();
    };

    const std::size_t before = burst->Particles().size();
    tap("Canvas/ButtonBurst");
    // An exact count, so it also requires that no earlier particle expires during the two frames
    // of the tap.
    EXPECT_EQ(burst->Particles().size(), before + static_cast<std::size_t>(burst->burstCount));

    tap("Canvas/ButtonSpin");
    // Bounce is the state the star starts in, so spin has to be confirmed first; otherwise the
    // next tap would prove nothing.
    EXPECT_EQ(bouncer->GetCurrentStateName(), "spin");
    tap("Canvas/ButtonBounce");
    EXPECT_EQ(bouncer->GetCurrentStateName(), "bounce");
    for (const auto& w : warnings) ADD_FAILURE() << "logged: " << w;
}

// The hidden picture shows under the lens and nowhere else: compared with a
// frame drawn without it, only the pixels inside the lens change.
TEST_F(DemoSceneTest, HiddenPictureShowsOnlyUnderTheLens) {
    auto* hidden = EnabledOn<SpriteRenderer>("MaskDemo/Hidden");
    auto* cover = EnabledOn<SpriteRenderer>("MaskDemo/Cover");
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(cover, nullptr);
    // Without the real pictures the pixel comparison means nothing, so the test is skipped rather
    // than failed.
    if (!hidden->sprite || hidden->sprite->placeholder || !cover->sprite || cover->sprite->placeholder)
        GTEST_SKIP() << "demo art is not cooked in this build folder (build the cook_content target)";

    GameObject* lens = Shown("MaskDemo/Lens");
    ASSERT_NE(lens, nullptr);
    lens->GetComponent<Animator>()->speed = 0.0f;  // hold the lens for the second frame
    // Draws a frame with the lens held, so the position read next and the pixels read later belong
    // to the same pose.
    world->Step();
    const Vector3 centre = lens->transform->Position();
    const Vector3 picture = hidden->transform->Position();
    // Keeps the outside points clear of the lens. If the lens is 2 to the right of the picture,
    // away is -1.5 and those two points are 3.5 from its centre sideways; the third stays 2 away.
    ASSERT_GT(std::fabs(centre.x - picture.x), 1.5f) << "the lens should be off-centre for this check";
    const float away = centre.x > picture.x ? -1.5f : 1.5f;  // across the picture, far from the lens
    // The centre and two points 0.5 from it, on opposite sides, so they stay under the lens
    // without touching its rim.
    const std::vector<Vector3> inside = {centre, centre + Vector3{0.4f, 0.3f, 0}, centre + Vector3{-0.3f, -0.4f, 0}};
    const std::vector<Vector3> outside = {
        {picture.x + away, picture.y, 0}, {picture.x + away, picture.y + 0.6f, 0}, {picture.x, picture.y - 0.6f, 0}};
    // Holds the three inside colours first and then the three outside ones. The loops below share
    // one running index, so they must visit the points in this same order.
    std::vector<Color32> withPicture;
    for (const auto& p : inside) withPicture.push_back(PixelAt(p));
    for (const auto& p : outside) withPicture.push_back(PixelAt(p));

    // The picture must be the one thing that changes between the two frames at these six points;
    // anything else moving across them would also alter the pixels.
    hidden->SetEnabled(false);
    world->Step();
    std::size_t i = 0;
    for (const auto& p : inside) {
        EXPECT_FALSE(PixelAt(p) == withPicture[i]) << "inside the lens at (" << p.x << ", " << p.y << ")";
        ++i;
    }
    for (const auto& p : outside) {
        EXPECT_TRUE(PixelAt(p) == withPicture[i]) << "outside the lens at (" << p.x << ", " << p.y << ")";
        ++i;
    }
}

}  // namespace
