#include "engine/physics/Rigidbody2D.h"

// Rigidbody2D has no behaviour of its own: the physics module drives every
// body from its node. This file keeps the class/source pairing.
