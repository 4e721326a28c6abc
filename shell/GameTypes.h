#pragma once

/// Registers every component type of the game (shell and levels), with its
/// data fields and the operations buttons may call, so scene and template
/// data can name them. Safe to call more than once.
void RegisterGameTypes();
