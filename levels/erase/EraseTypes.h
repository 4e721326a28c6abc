#pragma once

/// Registers the erase mode's components (Eraser, ObjectEraser, HintObject) for scene data.
void RegisterEraseTypes();
