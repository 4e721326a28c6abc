/*
 * Keeps a dropdown's selected index, caption and open state in step. A tap on a row goes through
 * SetValue, which updates the caption before listeners hear of the change. Row rectangles derive
 * from the control's current box, so drawing and hit tests agree.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/ui/ControlFields.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace Engine {

void Dropdown::SetValueWithoutNotify(int index) {
    // The empty list is handled apart because clamp needs an upper bound not below the lower one.
    // With 3 options, 7 becomes 2 and -1 becomes 0.
    value = options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int index) {
    const int before = value;
    SetValueWithoutNotify(index);
    if (value != before) onValueChanged.Invoke(value);
}

void Dropdown::RefreshShownValue() {
    if (captionText && value >= 0 && value < static_cast<int>(options.size()))
        captionText->text = options[static_cast<std::size_t>(value)];
}

Rect Dropdown::OptionRect(int index) const {
    const UIRect* r = GetComponent<UIRect>();
    if (!r) return {};
    const Rect box = r->ScreenRect();
    // Row 0 begins at the control's bottom edge: with y 100 and height 40, row 2 starts at 220.
    return {box.x, box.y + box.height * static_cast<float>(index + 1), box.width, box.height};
}

int Dropdown::OptionAt(Vector2 screen) const {
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
        if (OptionRect(i).Contains(screen)) return i;
    return -1;
}

void Dropdown::OnClick(Vector2 screen) {
    if (!expanded) {
        Show();
        return;
    }
    const int row = OptionAt(screen);
    // The list closes before SetValue, so handlers see it closed and may open it again.
    Hide();
    if (row >= 0) SetValue(row);
}

void Dropdown::RegisterType() {
    auto dropdown = TypeRegistry::Register<Dropdown>("Dropdown");
    ControlFields(dropdown)
        .Field("options", &Dropdown::options)
        .Field("value", &Dropdown::value)
        .Field("captionText", &Dropdown::captionText)
        .Field("itemFontSize", &Dropdown::itemFontSize)
        .Field("onValueChanged", &Dropdown::onValueChanged);
}

}  // namespace Engine
