#pragma once

/// Registers the search and X-ray components so scene and level data can name them.
void RegisterSearchTypes();
