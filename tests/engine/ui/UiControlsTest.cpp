/*
 * Works a slider, a dropdown and an input field through injected pointer, text and key input. The
 * fixture makes a canvas and places controls relative to the centre of the frame, 360, 640. A test
 * wires up the child image or text that the control updates, subscribes to its event, then injects
 * input and steps the world so that the control can react. The lists collected by the listeners
 * show not just the final value but how often a change was announced.
 */
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiModule.h"
#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

class UiControlsTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // Leaves anchor and pivot at their defaults, so pos is the offset of the control's centre from
    // the middle of the canvas, with positive y upwards.
    template <class C>
    C* AddControl(const char* name, Vector2 pos, Vector2 size) {
        GameObject* go = GameObject::Create(name, canvas->transform);
        auto* r = go->AddComponent<UIRect>();
        r->anchoredPosition = pos, r->size = size;
        go->AddComponent<Image>();
        return go->AddComponent<C>();
    }
    void Press(Vector2 at) {
        Input::InjectPointerDown(at);
        world.Step();
    }
    void Release() {
        Input::InjectPointerUp();
        world.Step();
    }
    GameObject* canvas = nullptr;
};

TEST_F(UiControlsTest, SliderFollowsThePointerAndNotifiesChanges) {
    auto* slider = AddControl<Slider>("volume", {0, 0}, {400, 40});  // frame x 160..560, y 620..660
    GameObject* fill = GameObject::Create("fill", slider->transform);
    fill->AddComponent<UIRect>()->size = {400, 40};
    slider->fillImage = fill->AddComponent<Image>();
    slider->fillImage->type = ImageType::Filled;
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    world.Step();

    // The value is the pointer's share of the width: (260 - 160) / 400 = 0.25, and the move to 460
    // gives 300 / 400 = 0.75. The press alone sets it, without waiting for a release.
    Press({260, 640});
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    Input::InjectPointerMove({460, 640});
    world.Step();
    EXPECT_FLOAT_EQ(slider->value, 0.75f);
    Input::InjectPointerMove({900, 640});  // beyond the end: clamped
    world.Step();
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    Release();
    // Three changes, three events: releasing at the clamped end adds none.
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    EXPECT_FLOAT_EQ(slider->fillImage->fillAmount, 1.0f);

    // The silent setter must still redraw the fill, otherwise the bar would disagree with the
    // value.
    slider->SetValueWithoutNotify(0.5f);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(slider->fillImage->fillAmount, 0.5f);
    slider->SetValue(0.5f);  // unchanged: no event
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(UiControlsTest, DropdownOpensAListAndSelectsARow) {
    auto* dropdown = AddControl<Dropdown>("language", {0, 300}, {300, 60});  // frame y 310..370
    GameObject* caption = GameObject::Create("caption", dropdown->transform);
    caption->AddComponent<UIRect>()->size = {300, 60};
    dropdown->captionText = caption->AddComponent<Text>();
    dropdown->options = {"English", "Deutsch", "Tiếng Việt"};
    std::vector<int> seen;
    dropdown->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    world.Step();
    EXPECT_EQ(dropdown->captionText->text, "English");

    // The list opens on a full click. Its rows are as high as the control and start below it at y
    // 370, so they cover 370..430, 430..490 and 490..550.
    Press({360, 340});
    Release();
    ASSERT_TRUE(dropdown->IsExpanded());
    // This point is outside the dropdown's own rectangle, so the open list must take pointer input
    // itself.
    EXPECT_TRUE(EventSystem::IsPointerOver({360, 520}));  // the third row: 490..550
    Frame();
    // x 220 is 10 pixels inside the left edge at 210. y 460 falls in the second row, which is not
    // chosen, and y 400 in the first, which is, as value starts at 0.
    EXPECT_TRUE(PixelIs(220, 460, Color::White()));            // the list is drawn over the world
    EXPECT_TRUE(PixelIs(220, 400, {0.85f, 0.85f, 0.85f, 1}));  // the chosen row is marked

    Press({360, 520});
    Release();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value, 2);
    EXPECT_EQ(dropdown->captionText->text, "Tiếng Việt");
    EXPECT_EQ(seen, std::vector<int>{2});

    Press({360, 340});
    Release();
    // The last row ends at y 550, so this press misses the list and must neither change the value
    // nor raise an event.
    Press({360, 1000});  // elsewhere: closes without a choice
    Release();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(seen.size(), 1u);
    // 9 is past the last index, 2. The value has to stay a valid index into options, and no event
    // is raised.
    dropdown->SetValueWithoutNotify(9);
    EXPECT_EQ(dropdown->value, 2);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(UiControlsTest, InputFieldTakesTypedTextWhileFocused) {
    auto* field = AddControl<InputField>("name", {0, 0}, {400, 60});
    GameObject* label = GameObject::Create("label", field->transform);
    label->AddComponent<UIRect>()->size = {400, 60};
    field->textComponent = label->AddComponent<Text>();
    field->characterLimit = 6;
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](std::string s) { ended.push_back(std::move(s)); });

    // Text arriving without focus is dropped and not kept for later, as the final text below
    // confirms.
    Input::InjectText("ignored");  // not focused yet
    world.Step();
    EXPECT_EQ(field->text, "");

    Press({360, 640});
    Release();
    ASSERT_TRUE(field->IsFocused());
    Input::InjectText("Anhé");
    world.Step();
    // Backspace removes the whole last character, although é takes more than one byte in UTF-8,
    // and leaves "Anh".
    Input::InjectKey("Backspace");
    world.Step();
    // Three characters plus five would make eight. The limit of 6 keeps the first three of the new
    // ones and drops "12".
    Input::InjectText("xyz12");
    world.Step();
    EXPECT_EQ(field->text, "Anhxyz");  // six characters at most
    EXPECT_EQ(field->textComponent->text, "Anhxyz");
    Input::InjectKey("Return");
    world.Step();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"Anhxyz"});

    // Nothing is typed this time, yet leaving the field still raises onEndEdit, so the count
    // reaches 2.
    Press({360, 640});
    Release();
    Press({360, 100});  // a press elsewhere ends the edit too
    Release();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended.size(), 2u);
}

}  // namespace
}  // namespace Engine::Testing
