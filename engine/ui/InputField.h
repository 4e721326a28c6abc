#pragma once
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/ValueEvent.h"

namespace Engine {

class Text;

/// A one-line text box. A click focuses it; while focused, typed text is
/// appended (up to characterLimit characters, 0 = no limit), Backspace
/// removes the last character, and Return, Escape or a press elsewhere ends
/// the edit (onEndEdit with the text).
class InputField : public Selectable {
public:
    static void RegisterType();

    std::string text;
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    int characterLimit = 0;
    ValueEvent<std::string> onValueChanged;
    ValueEvent<std::string> onEndEdit;

    void Start() override { Refresh(); }
    bool IsFocused() const { return focused; }
    void ActivateInputField() { focused = true; }
    void DeactivateInputField();
    void SetTextWithoutNotify(std::string value);
    /// Applies one frame of keyboard input (the UI module calls this while focused).
    void Type(const std::string& typed, bool backspace, bool submit);

    void OnClick(Vector2) override { ActivateInputField(); }

private:
    void Refresh();
    bool focused = false;
};

}  // namespace Engine
