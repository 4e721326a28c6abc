#pragma once

/// Registers the draw tool and the point so scene and level data can name them.
void RegisterDrawTypes();
