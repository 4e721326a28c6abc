/*
 * Checks three helpers that do not depend on one another: a hash combiner, a list of ints with a
 * JSON form, and a component that turns logging on when it is attached. The hash tests pin exact
 * numbers, first for one combining step, then for chains of Of and And, then for the codes of
 * single values. The log test changes a process-wide level, so it saves the level first and puts
 * it back last.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "engine/log/Debug.h"
#include "levels/utilities/DontLogIfProd.h"
#include "levels/utilities/HashCode.h"
#include "levels/utilities/SerializableInts.h"

namespace {

// Supplies its own code, which HashCode::Of has to return unchanged.
struct WithOwnHash {
    int GetHashCode() const { return 1234; }
};

}  // namespace

TEST(HashCode, CombineHashCodesWrapsIn32Bits) {
    struct Case {
        std::int32_t h1;
        std::int32_t h2;
        std::int32_t combined;
    };
    // One step is h1 * 33 ^ h2 in wrapping 32-bit arithmetic: 1 * 33 = 33 and 33 ^ 2 = 35. For
    // 67108864 the product 2214592512 is above INT_MAX, so it becomes 2214592512 - 4294967296 =
    // -2080374784.
    const Case cases[] = {
        {1, 2, 35},
        {0, 0, 0},
        {-1, 0, -33},
        {5, 7, 162},                 // 165 ^ 7
        {INT_MAX, 0, 2147483615},    // wraps
        {67108864, 0, -2080374784},  // wraps into the sign bit
        {INT_MIN, 1, -2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(HashCode::CombineHashCodes(c.h1, c.h2), c.combined) << c.h1 << " " << c.h2;
    // Compiles only while the function stays usable in constant expressions.
    static_assert(HashCode::CombineHashCodes(1, 2) == 35);
}

TEST(HashCode, ChainsItemHashCodes) {
    const std::int32_t asInt = HashCode::Of(5).And(7);
    EXPECT_EQ(asInt, 162);
    EXPECT_EQ(static_cast<std::int32_t>(HashCode(42)), 42);
    // A null item counts as 0 but still takes a step, so 162 is multiplied by 33 and then XORed
    // with 0.
    EXPECT_EQ(HashCode::Of(5).And(7).And(nullptr), HashCode(162 * 33));
    // The same chain gives the same code; the order matters.
    EXPECT_EQ(HashCode::Of(std::string("a")).And(3), HashCode::Of(std::string("a")).And(3));
    // 1 then 2 gives 33 ^ 2 = 35, while 2 then 1 gives 66 ^ 1 = 67.
    EXPECT_NE(HashCode::Of(1).And(2), HashCode::Of(2).And(1));
}

TEST(HashCode, ItemHashCodes) {
    const int nine = 9;
    const std::optional<int> none;
    const std::int32_t stringCode = HashCode::Of(std::string("abc"));
    struct Case {
        const char* what;
        std::int32_t actual;
        std::int32_t expected;
    };
    // A 64-bit value folds to its high half XOR its low half: 0x100000002 gives 1 ^ 2 = 3, and -1
    // gives 0 because both halves are equal. Equal text has to give equal codes whichever of the
    // three text types carries it.
    const Case cases[] = {
        {"nullptr", HashCode::Of(nullptr), 0},
        {"null pointer", HashCode::Of(static_cast<const int*>(nullptr)), 0},
        {"null shared_ptr", HashCode::Of(std::shared_ptr<int>()), 0},
        {"empty optional", HashCode::Of(none), 0},
        {"null text", HashCode::Of(static_cast<const char*>(nullptr)), 0},
        {"int", HashCode::Of(-5), -5},
        {"pointer hashes the value", HashCode::Of(&nine), 9},
        {"optional hashes the value", HashCode::Of(std::optional<int>(9)), 9},
        {"64-bit halves", HashCode::Of(std::int64_t{0x100000002}), 3},
        {"64-bit -1", HashCode::Of(std::int64_t{-1}), 0},
        {"own hash", HashCode::Of(WithOwnHash{}), 1234},
        {"char pointer as text", HashCode::Of("abc"), stringCode},
        {"string_view as text", HashCode::Of(std::string_view("abc")), stringCode},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(SerializableInts, StoresAsValuesList) {
    CorvaneUtils::SerializableInts ints;
    EXPECT_TRUE(ints.Values.empty());
    ints.Values = {3, -1, 2147483647};
    const nlohmann::json json = ints;
    EXPECT_EQ(json.dump(), R"({"Values":[3,-1,2147483647]})");
    EXPECT_EQ(json.get<CorvaneUtils::SerializableInts>(), ints);

    // A missing key reads as an empty list, but a key holding the wrong type throws.
    EXPECT_TRUE(nlohmann::json::parse("{}").get<CorvaneUtils::SerializableInts>().Values.empty());
    EXPECT_THROW(nlohmann::json::parse(R"({"Values":"1,2"})").get<CorvaneUtils::SerializableInts>(),
                 nlohmann::json::exception);
}

TEST(DontLogIfProd, SwitchesTheLogOnWhenCreated) {
    const Engine::LogLevel saved = Engine::Debug::GetLevel();
    Engine::World world;

    Engine::Debug::SetLevel(Engine::LogLevel::Off);
    Engine::AddComponentTo<DontLogIfProd>(*world.CreateObject("logger"));
    EXPECT_EQ(Engine::Debug::GetLevel(), Engine::LogLevel::Info);

    // A log that is already on keeps its level.
    Engine::Debug::SetLevel(Engine::LogLevel::Warning);
    Engine::AddComponentTo<DontLogIfProd>(*world.CreateObject("logger2"));
    EXPECT_EQ(Engine::Debug::GetLevel(), Engine::LogLevel::Warning);

    Engine::Debug::SetLevel(saved);
}
