#pragma once

/// Registers the level component, each mode's component types and each
/// mode's row of the mode table, so level templates can name them and the
/// level controller finds its mode's rules. Safe to call more than once.
void RegisterLevelTypes();
