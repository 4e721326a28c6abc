/*
 * Drives a button from injected pointer input to the methods bound to it in scene data. The
 * fixture registers a recorder component by name, compiles a JSON scene that refers to it and
 * instantiates that scene. Tests then tap at frame coordinates and read what the recorder counted,
 * or ask EventSystem directly what lies under a point. Frame y runs downwards from the top of a
 * 720x1280 frame, while anchoredPosition y runs upwards, so the button at +300 is centred on y =
 * 640 - 300 = 340.
 */
#include <string>

#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

// The three methods take nothing, an int and a string, so the bindings in the scene cover a call
// without an argument and calls with two argument types.
class ClickRecorder : public Component {
public:
    int clicks = 0;
    int total = 0;
    std::string said;
    void Clicked() { ++clicks; }
    void Add(int n) { total += n; }
    void Say(std::string s) { said = std::move(s); }
};

// A canvas with a 200x100 button "btnNext" centred 300 canvas pixels above
// the middle (frame x 260..460, y 290..390) and a game manager "gm".
constexpr const char* SCENE = R"({"objects":[
  {"name":"gm","id":"gm","components":[{"type":"ClickRecorder"}]},
  {"name":"Canvas","id":"canvas","components":[{"type":"Canvas"}],"children":[
    {"name":"btnNext","id":"btn","components":[
      {"type":"UIRect","anchor":[0.5,0.5],"pivot":[0.5,0.5],"anchoredPosition":[0,300],"size":[200,100]},
      {"type":"Image","color":[1,1,1,1]},
      {"type":"Button","onClick":[
        {"target":"gm","component":"ClickRecorder","method":"Clicked"},
        {"target":"gm","component":"ClickRecorder","method":"Add","arg":5},
        {"target":"gm","method":"Say","arg":"next"}]}],
     "children":[{"name":"label","components":[
       {"type":"UIRect","size":[200,100]},{"type":"Text","text":"Next","alignment":"MiddleCenter"}]}]}]}]})";

class UiClickTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The scene names this type and its methods as strings, so they are registered before it
        // is compiled and instantiated.
        TypeRegistry::Register<ClickRecorder>("ClickRecorder")
            .Method("Clicked", &ClickRecorder::Clicked)
            .Method("Add", &ClickRecorder::Add)
            .Method("Say", &ClickRecorder::Say);
        std::string error;
        scene = Template::Compile("ui_scene", nlohmann::json::parse(SCENE), true, error);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use gm and button without checking them again.
        ASSERT_TRUE(scene) << error;
        ASSERT_TRUE(scene->InstantiateScene());
        gm = GameObject::Find("gm")->GetComponent<ClickRecorder>();
        button = GameObject::Find("btnNext")->GetComponent<Button>();
        ASSERT_TRUE(gm && button);
    }

    // Press and release fall into separate steps, so the button is seen held for a frame. The move
    // is injected before the release, which makes the release count at the second position.
    void Tap(Vector2 down, Vector2 up) {
        Input::InjectPointerDown(down);
        world.Step();
        Input::InjectPointerMove(up);
        Input::InjectPointerUp();
        world.Step();
    }

    std::shared_ptr<Template> scene;
    ClickRecorder* gm = nullptr;
    Button* button = nullptr;
};

TEST_F(UiClickTest, ClickRunsTheBoundMethodsByName) {
    // One tap runs all three bindings. The third names no component, so Say is found on gm by its
    // method name alone.
    Tap({360, 340}, {370, 345});
    EXPECT_EQ(gm->clicks, 1);
    EXPECT_EQ(gm->total, 5);
    EXPECT_EQ(gm->said, "next");
    int listened = 0;
    button->onClick.AddListener([&] { ++listened; });
    // Both points lie near opposite corners of the button (x 260..460, y 290..390), so dragging
    // across it still makes a click. The code listener runs alongside the bindings from the scene.
    Tap({270, 300}, {450, 380});
    EXPECT_EQ(gm->clicks, 2);
    EXPECT_EQ(listened, 1);
}

TEST_F(UiClickTest, PressAndReleaseMustBothBeOverTheButton) {
    struct Case {
        const char* name;
        Vector2 down, up;
    } cases[] = {
        {"released outside", {360, 340}, {360, 600}},
        {"pressed outside", {360, 600}, {360, 340}},
        {"both outside", {100, 100}, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tap(c.down, c.up);
        // The counter is not reset between cases, so it must still be 0 after the last one.
        EXPECT_EQ(gm->clicks, 0);
    }
    // The same tap would click if the button were interactable.
    button->interactable = false;
    Tap({360, 340}, {360, 340});
    EXPECT_EQ(gm->clicks, 0);
}

TEST_F(UiClickTest, HeldButtonIsTintedUntilReleased) {
    auto* image = button->GetComponent<Image>();
    Input::InjectPointerDown({360, 340});
    Frame();
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(image->DrawnColor(), button->pressedColor);
    // The sampled pixel is near the button's top left corner, clear of the centred label, so it
    // shows the image's colour alone.
    EXPECT_TRUE(PixelIs(280, 300, button->pressedColor));
    Input::InjectPointerUp();
    Frame();
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(PixelIs(280, 300, Color::White()));
}

TEST_F(UiClickTest, BrokenBindingsAreSkipped) {
    // These join the three working bindings from the scene. The second has a valid method but an
    // unknown type and must not fall back to the recorder on the same object, or the count would
    // be 2.
    button->onClick.bindings.push_back({GameObject::Find("gm"), "ClickRecorder", "NoSuchMethod", {}});
    button->onClick.bindings.push_back({GameObject::Find("gm"), "NoSuchType", "Clicked", {}});
    GameObject* doomed = GameObject::Create("doomed");
    button->onClick.bindings.push_back({doomed, "", "Clicked", {}});
    GameObject::Destroy(doomed);
    // The step carries out the destroy, so the tap meets a binding whose target is already gone.
    world.Step();
    Tap({360, 340}, {360, 340});
    EXPECT_EQ(gm->clicks, 1);
}

TEST_F(UiClickTest, CopiedButtonCallsIntoTheCopy) {
    // Inside one copied tree the binding follows the copy.
    GameObject* root = GameObject::Create("root");
    auto* rec = root->AddComponent<ClickRecorder>();
    auto* b = root->AddComponent<Button>();
    b->onClick.bindings.push_back({root, "ClickRecorder", "Clicked", {}});
    GameObject* copy = GameObject::Instantiate(root);
    // Click is called directly, so no canvas, rectangle or pointer is needed. The copied binding
    // must point at the copy's recorder and leave the original at 0.
    copy->GetComponent<Button>()->Click();
    EXPECT_EQ(copy->GetComponent<ClickRecorder>()->clicks, 1);
    EXPECT_EQ(rec->clicks, 0);
}

TEST_F(UiClickTest, PointerOverUi) {
    struct Case {
        const char* name;
        Vector2 at;
        bool over;
    } cases[] = {{"over the button", {360, 340}, true},
                 {"over its edge", {261, 291}, true},
                 {"empty space", {360, 700}, false},
                 {"beside it", {470, 340}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EventSystem::IsPointerOver(c.at), c.over);
    }
    // A text label takes no pointer input: the hit is the button itself.
    EXPECT_EQ(EventSystem::HitTest({360, 340}), button->gameObject);

    Input::InjectPointerDown({360, 340});
    world.Step();
    // Takes no position, so it depends on the pointer injected just before.
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    Input::InjectPointerUp();
    world.Step();

    button->gameObject->SetActive(false);
    EXPECT_FALSE(EventSystem::IsPointerOver({360, 340}));
    button->gameObject->SetActive(true);
    // With its image out of the hit test, the button is still found through its own rectangle.
    button->GetComponent<Image>()->raycastTarget = false;
    EXPECT_TRUE(EventSystem::IsPointerOver({360, 340}));  // the button still takes input
}

TEST_F(UiClickTest, TopmostElementWins) {
    GameObject* canvas = GameObject::Find("Canvas");
    GameObject* cover = GameObject::Create("cover", canvas->transform);
    auto* r = cover->AddComponent<UIRect>();
    // Covers the whole 720x1280 frame, the button included.
    r->size = {720, 1280};
    auto* img = cover->AddComponent<Image>();
    img->color = {0, 0, 0, 0.5f};
    EXPECT_EQ(EventSystem::HitTest({360, 340}), cover);  // drawn later, so on top
    Tap({360, 340}, {360, 340});
    EXPECT_EQ(gm->clicks, 0);
    img->raycastTarget = false;  // a see-through overlay lets touches pass
    Tap({360, 340}, {360, 340});
    EXPECT_EQ(gm->clicks, 1);
}

}  // namespace
}  // namespace Engine::Testing
