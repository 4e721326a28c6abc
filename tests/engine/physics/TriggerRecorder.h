#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"

/// Records every trigger entry its object receives, by the other object's name.
class TriggerRecorder : public Engine::Component {
public:
    std::vector<std::string> entered;
    /// Optional extra reaction, run after recording.
    std::function<void(Engine::Collider2D*)> onEnter;

    void OnTriggerEnter2D(Engine::Collider2D* other) override {
        entered.push_back(other && other->gameObject ? other->gameObject->name : std::string("<null>"));
        if (onEnter) onEnter(other);
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : entered) n += e == name ? 1 : 0;
        return n;
    }
};
