#pragma once
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ValueEvent.h"

namespace Engine {

class Text;

/// A choice among `options`; `value` is the selected index. A tap opens the
/// list of options below the control (one row per option, the control's
/// height each); a tap on a row selects it, a tap anywhere else closes it.
class Dropdown : public Selectable {
public:
    static void RegisterType();

    std::vector<std::string> options;
    int value = 0;
    Text* captionText = nullptr;
    int itemFontSize = 28;
    ValueEvent<int> onValueChanged;

    void Start() override { RefreshShownValue(); }
    /// Clamps to the options; runs onValueChanged when the index changes.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    void RefreshShownValue();

    void Show() { expanded = true; }
    void Hide() { expanded = false; }
    bool IsExpanded() const { return expanded; }
    /// Frame rectangle of option row `index` (when expanded).
    Rect OptionRect(int index) const;
    /// The row under a frame point, or -1.
    int OptionAt(Vector2 screen) const;

    void OnClick(Vector2 screen) override;

private:
    bool expanded = false;
};

}  // namespace Engine
