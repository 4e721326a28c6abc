#pragma once
#include "engine/core/Component.h"

/// The detector under a glass's lens: a hidden item whose collider it
/// touches is found and handed to the level controller. Touching a wrong
/// find (a look-alike, what another X-ray container holds) gives a short
/// soft sign and nothing else.
class CheckMask : public Engine::Component {
public:
    static void RegisterType();

    static constexpr const char* ITEM_TAG = "ObjectSearch";
    static constexpr const char* WRONG_TAG = "ObjectWrong";

    void OnTriggerEnter2D(Engine::Collider2D* other) override;
};
