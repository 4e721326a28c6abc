/*
 * Checks how JsonHelper::FromJson turns the text of a JSON array into a vector of items. Input
 * that cannot be read gives an empty vector and a warning rather than an exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/others/JsonHelper.h"
#include "tests/support/LogCapture.h"

namespace {

using ZendrikSDK::Others::JsonHelper;

struct Score {
    std::string name;
    int points = 0;
};

// Found by nlohmann::json through argument-dependent lookup, so it must stay in Score's namespace.
// at() throws when a field is missing.
void from_json(const nlohmann::json& json, Score& score) {
    json.at("name").get_to(score.name);
    json.at("points").get_to(score.points);
}

TEST(JsonHelper, ReadsAnArrayOfIntegers) {
    EXPECT_EQ(JsonHelper::FromJson<int>("[3, 14]"), (std::vector<int>{3, 14}));
    EXPECT_TRUE(JsonHelper::FromJson<int>("[]").empty());
}

TEST(JsonHelper, ReadsRecordsThroughTheirFromJson) {
    const auto scores = JsonHelper::FromJson<Score>(R"([{"name": "ann", "points": 5}, {"name": "bo", "points": -1}])");
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[0].name, "ann");
    EXPECT_EQ(scores[1].points, -1);
}

TEST(JsonHelper, BadInputGivesNoItemsAndALogLine) {
    LogCapture log;
    // In order: no text, an array cut short, an element of the wrong type, an object instead of an
    // array, and a valid array followed by stray text.
    const char* cases[] = {"", "[1, 2", "[\"a\"]", "{\"x\": 1}", "[1]} {"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        log.Clear();
        EXPECT_TRUE(JsonHelper::FromJson<int>(text).empty());
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "JsonHelper"));
    }
    // Nested far too deep: refused before anything reads it.
    log.Clear();
    EXPECT_TRUE(JsonHelper::FromJson<int>(std::string(200000, '[') + std::string(200000, ']')).empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "nested deeper than 128"));
    // JSON null is no array: no items, nothing wrong.
    log.Clear();
    EXPECT_TRUE(JsonHelper::FromJson<int>("null").empty());
    EXPECT_FALSE(log.Contains("JsonHelper"));
}

}  // namespace
