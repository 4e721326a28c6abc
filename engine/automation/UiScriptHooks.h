#pragma once

namespace Engine {

/// Lets automation scripts address UI elements by object name: the centre
/// of a shown element (click NAME), a dropdown option (click NAME:I) and an
/// input field's text (type NAME TEXT).
void InstallUiScriptHooks();

}  // namespace Engine
