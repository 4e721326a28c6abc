#pragma once

namespace Engine {

/// Registers the UI components (Canvas, UIRect, Image, Text, Button,
/// Slider, Dropdown, InputField) and their fields for scene data.
void RegisterUiTypes();

}  // namespace Engine
