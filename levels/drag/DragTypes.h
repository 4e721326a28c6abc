#pragma once

/// Registers the drag item so level data can name it.
void RegisterDragTypes();
