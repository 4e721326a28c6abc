#include "engine/ui/UiTypes.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/CanvasPass.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace Engine {
namespace {
template <class T>
TypeBuilder<T>& ControlFields(TypeBuilder<T>& b) {
    return b.Field("interactable", &Selectable::interactable)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor);
}
}  // namespace

void RegisterUiTypes() {
    RenderModule::SetOverlayPass(&CanvasPass::Draw);
    TypeRegistry::Register<Canvas>("Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("sortingOrder", &Canvas::sortingOrder);
    TypeRegistry::Register<UIRect>("UIRect")
        .Field("anchor", &UIRect::anchor)
        .Field("pivot", &UIRect::pivot)
        .Field("anchoredPosition", &UIRect::anchoredPosition)
        .Field("size", &UIRect::size);
    TypeRegistry::Register<Image>("Image")
        .Field("sprite", &Image::sprite)
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("imageType", &Image::type)  // "type" names the component itself
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin);
    TypeRegistry::Register<Text>("Text")
        .Field("text", &Text::text)
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("bold", &Text::bold);
    auto button = TypeRegistry::Register<Button>("Button");
    ControlFields(button).Field("onClick", &Button::onClick).Method("Click", &Button::Click);
    auto slider = TypeRegistry::Register<Slider>("Slider");
    ControlFields(slider)
        .Field("value", &Slider::value)
        .Field("fillImage", &Slider::fillImage)
        .Field("handleRect", &Slider::handleRect)
        .Field("onValueChanged", &Slider::onValueChanged);
    auto dropdown = TypeRegistry::Register<Dropdown>("Dropdown");
    ControlFields(dropdown)
        .Field("options", &Dropdown::options)
        .Field("value", &Dropdown::value)
        .Field("captionText", &Dropdown::captionText)
        .Field("itemFontSize", &Dropdown::itemFontSize)
        .Field("onValueChanged", &Dropdown::onValueChanged);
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
