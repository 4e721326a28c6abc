#pragma once
#include "engine/core/Component.h"

/// The detector under a glass's lens: a hidden item whose collider it
/// touches is found and handed to the level controller.
class CheckMask : public Engine::Component {
public:
    static void RegisterType();

    static constexpr const char* ITEM_TAG = "ObjectSearch";

    void OnTriggerEnter2D(Engine::Collider2D* other) override;
};
