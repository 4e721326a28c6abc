/*
 * Builds physics components from JSON text and checks that their fields survive both the first
 * Instantiate and a copy of the live result. Compile turns the text into a Template without
 * reading a file, and Instantiate then creates the objects. Wrongly typed values are caught only
 * in that second stage, where they give a null result and one log line. The fixture has already
 * registered the physics types, which is what lets the "type" names be found.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/Template.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "tests/engine/physics/LogLines.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace Engine;

namespace {

class PhysicsDataTest : public PhysicsFixture {
protected:
    // "physics.json" is only a label; the tests below look for it in the log. The parse call
    // throws on malformed JSON, so error is filled only for text that parses but does not compile.
    static std::shared_ptr<Template> Compile(const std::string& text, std::string& error) {
        return Template::Compile("physics.json", nlohmann::json::parse(text), false, error);
    }
};

TEST_F(PhysicsDataTest, EveryFieldLoadsAndCopiesCarryIt) {
    std::string error;
    auto level = Compile(R"({"objects":[{"name":"Level","children":[
        {"name":"Point","position":[1,2],"components":[
            {"type":"CircleCollider2D","isTrigger":true,"radius":0.75,"offset":[0.5,0]},
            {"type":"Rigidbody2D","bodyType":"Kinematic"}]},
        {"name":"Piece","position":[10,0],"components":[{"type":"BoxCollider2D","size":[4,3],"offset":[1,1]}]},
        {"name":"Shape","position":[20,0],"components":[{"type":"PolygonCollider2D","points":[[0,0],[1,0],[0,1]]}]},
        {"name":"MyLineDraw","components":[{"type":"EdgeCollider2D","points":[[0,0],[2,0]],"enabled":false}]}
    ]}]})",
                         error);
    ASSERT_TRUE(level) << error;
    GameObject* root = level->Instantiate();
    ASSERT_NE(root, nullptr);
    // The copy is made from live objects and not from the template, so the loop below covers both
    // ways of creating components.
    GameObject* copy = GameObject::Instantiate(root);
    ASSERT_NE(copy, nullptr);

    for (GameObject* tree : {root, copy}) {
        SCOPED_TRACE(tree->name);
        auto* circle = tree->transform->Find("Point")->gameObject->GetComponent<CircleCollider2D>();
        ASSERT_NE(circle, nullptr);
        EXPECT_TRUE(circle->isTrigger);
        EXPECT_FLOAT_EQ(circle->radius, 0.75f);
        // The offset moves the circle's centre from (1,2) to (1.5,2), the point queried after the
        // loop.
        EXPECT_EQ(circle->offset, (Vector2{0.5f, 0}));
        EXPECT_EQ(circle->GetComponent<Rigidbody2D>()->bodyType, RigidbodyType2D::Kinematic);
        auto* box = tree->transform->Find("Piece")->gameObject->GetComponent<BoxCollider2D>();
        EXPECT_EQ(box->size, (Vector2{4, 3}));
        EXPECT_EQ(box->offset, (Vector2{1, 1}));
        auto* poly = tree->transform->Find("Shape")->gameObject->GetComponent<PolygonCollider2D>();
        EXPECT_EQ(poly->points.size(), 3u);
        auto* edge = tree->transform->Find("MyLineDraw")->gameObject->GetComponent<EdgeCollider2D>();
        EXPECT_EQ(edge->points, (std::vector<Vector2>{{0, 0}, {2, 0}}));
        // "enabled" is not a physics value, yet it must be read and copied like the others.
        EXPECT_FALSE(edge->IsEnabled());
    }
    // Both copies sit at the same place: the newer one is in front.
    EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 2}),
              copy->transform->Find("Point")->gameObject->GetComponent<Collider2D>());
    // (1,0) lies in the middle of the stroke from (0,0) to (2,0), and no other collider reaches
    // it, so a hit would mean that the disabled state was lost.
    EXPECT_EQ(Physics2D::OverlapPoint({1, 0}), nullptr);  // the disabled stroke
}

// A failed copy discards what it made; the next frames must not touch it.
TEST_F(PhysicsDataTest, BadValuesFailTheCopyWithALogLine) {
    LogLines log;
    // Each text is valid JSON with a known component type; only one value is wrong: an unknown
    // enum name, a string among the points, and a string for a number.
    const char* bad[] = {
        R"({"objects":[{"name":"A","components":[{"type":"Rigidbody2D","bodyType":"Floaty"}]}]})",
        R"({"objects":[{"name":"A","components":[{"type":"EdgeCollider2D","points":[[0,0],"x"]}]}]})",
        R"({"objects":[{"name":"A","components":[{"type":"CircleCollider2D","radius":"big"}]}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::string error;
        auto t = Compile(text, error);
        ASSERT_TRUE(t) << error;
        // The log spans all cases, so the check compares the count before and after: one failed
        // copy must add exactly one line.
        const int before = log.Containing("physics.json");
        EXPECT_EQ(t->Instantiate(), nullptr);
        EXPECT_EQ(log.Containing("physics.json"), before + 1);
    }
    // The abstract base names fields for the shapes, but is not a component of its own.
    std::string error;
    auto base = Compile(R"({"objects":[{"name":"A","components":[{"type":"Collider2D"}]}]})", error);
    // The refusal may come at either stage, so both a null template and a null copy are accepted.
    EXPECT_TRUE(!base || base->Instantiate() == nullptr);
    world.Step();
}

}  // namespace
