/*
 * Edits a line of UTF-8 text from per-frame keyboard input and mirrors it into the text and
 * placeholder components. Input counts just while the field is focused, and listeners run after
 * the shown text is up to date.
 */
#include "engine/ui/InputField.h"

#include "engine/ui/ControlFields.h"
#include "engine/ui/Text.h"

namespace Engine {
namespace {
// Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte "é" counts as one
// character.
std::size_t CharCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

void InputField::Refresh() {
    if (textComponent) textComponent->text = text;
    if (placeholder) placeholder->SetEnabled(text.empty());
}

void InputField::SetTextWithoutNotify(std::string value) {
    text = std::move(value);
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused) return;
    // Focus is cleared before the event, so a handler that ends the edit again does not run it
    // twice.
    focused = false;
    onEndEdit.Invoke(text);
}

void InputField::Type(const std::string& typed, bool backspace, bool submit) {
    if (!focused) return;
    const std::string before = text;
    // Backspace comes before the typed text, so at the limit a new character can replace the last
    // one in the same frame.
    if (backspace && !text.empty()) {
        // Drop the whole last UTF-8 character.
        std::size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.erase(cut);
    }
    for (std::size_t i = 0; i < typed.size();) {
        std::size_t len = 1;
        const auto lead = static_cast<unsigned char>(typed[i]);
        // The lead byte gives the sequence length, 0xE2 for instance 3, so the limit cannot split
        // a character.
        if (lead >= 0xF0) len = 4;
        else if (lead >= 0xE0) len = 3;
        else if (lead >= 0xC0) len = 2;
        if (characterLimit > 0 && CharCount(text) >= static_cast<std::size_t>(characterLimit)) break;
        text += typed.substr(i, len);
        i += len;
    }
    // The net result decides: Backspace plus a typed "b" on "ab" leaves "ab" and raises no event.
    if (text != before) {
        Refresh();
        onValueChanged.Invoke(text);
    }
    // Submitting comes last so that onEndEdit receives this frame's characters too.
    if (submit) DeactivateInputField();
}

void InputField::RegisterType() {
    auto input = TypeRegistry::Register<InputField>("InputField");
    ControlFields(input)
        .Field("text", &InputField::text)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit);
}

}  // namespace Engine
