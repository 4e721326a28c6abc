#pragma once
#include "engine/core/Component.h"

/// A hidden item of a search or X-ray level. The glass's detector marks it
/// found; in a search level it then flies into the slot `index` of the
/// level's `Destination`, which the level controller assigns at set-up.
class ItemSearch : public Engine::Component {
public:
    static void RegisterType();

    bool done = false;
    int index = 0;
};
