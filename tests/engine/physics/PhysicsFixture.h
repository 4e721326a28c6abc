/*
 * Gives each test a World with the physics module added, and builders that create an object,
 * configure one collider and attach a TriggerRecorder. A test builds its objects, calls
 * world.Step() to run the physics, and reads the events through Log.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsTypes.h"
#include "tests/engine/physics/TriggerRecorder.h"

/// A headless World with the physics module and helpers that build the
/// objects the game uses: points (circles), strokes (edges), boxes.
class PhysicsFixture : public ::testing::Test {
protected:
    // Runs before the test body, so templates compiled there can name the physics components.
    PhysicsFixture() { Engine::RegisterPhysicsTypes(); }

    Engine::World world;
    // Must stay below world: members are initialised in the order they are declared, and this one
    // calls world. The World owns the module, so the pointer is only borrowed.
    Engine::PhysicsModule* physics = world.AddModule(std::make_unique<Engine::PhysicsModule>());

    // Circles are triggers unless told otherwise, while boxes and edges are not. z is 0, which
    // matters for the front-to-back order of point queries.
    Engine::CircleCollider2D* Circle(const std::string& name, Engine::Vector2 at, float radius, bool trigger = true) {
        auto* go = world.CreateObject(name);
        go->transform->SetPosition({at.x, at.y, 0.0f});
        auto* c = go->AddComponent<Engine::CircleCollider2D>();
        c->radius = radius;
        c->isTrigger = trigger;
        go->AddComponent<TriggerRecorder>();
        return c;
    }
    Engine::BoxCollider2D* Box(const std::string& name, Engine::Vector3 at, Engine::Vector2 size,
                               bool trigger = false) {
        auto* go = world.CreateObject(name);
        go->transform->SetPosition(at);
        auto* c = go->AddComponent<Engine::BoxCollider2D>();
        c->size = size;
        c->isTrigger = trigger;
        go->AddComponent<TriggerRecorder>();
        return c;
    }
    // The object stays at the origin, so the points are also world coordinates until a test moves
    // it.
    Engine::EdgeCollider2D* Edge(const std::string& name, std::vector<Engine::Vector2> points, bool trigger = false) {
        auto* go = world.CreateObject(name);
        auto* e = go->AddComponent<Engine::EdgeCollider2D>();
        e->isTrigger = trigger;
        e->SetPoints(points);
        go->AddComponent<TriggerRecorder>();
        return e;
    }
    // Takes any component of the object. When a test adds more recorders, this gives the one the
    // builder attached, since that came first.
    static TriggerRecorder* Log(Engine::Component* c) { return c->GetComponent<TriggerRecorder>(); }
};
