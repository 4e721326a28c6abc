/*
 * Installs CanvasPass::Draw as the render module's overlay pass and calls RegisterType on each UI
 * component class; Text, Slider and UIRect, for instance, thereby enter the type registry with
 * their named fields.
 */
#include "engine/ui/UiTypes.h"

#include "engine/render/RenderModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasPass.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace Engine {

void RegisterUiTypes() {
    RenderModule::SetOverlayPass(&CanvasPass::Draw);
    Canvas::RegisterType();
    UIRect::RegisterType();
    Image::RegisterType();
    Text::RegisterType();
    Button::RegisterType();
    Slider::RegisterType();
    Dropdown::RegisterType();
    InputField::RegisterType();
}

}  // namespace Engine
