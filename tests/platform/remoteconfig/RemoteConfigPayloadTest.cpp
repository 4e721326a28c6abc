/*
 * Checks which texts RemoteConfigPayload::Parse turns into a map of key to text and which it
 * refuses, and how number texts without a finite value read through RemoteConfigValue. The first
 * test runs a table of accepted and refused texts, then looks into one accepted map; the second
 * builds values directly, without a parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/remoteconfig/RemoteConfigPayload.h"
#include "platform/remoteconfig/RemoteConfigValue.h"

namespace Platform {
namespace {

TEST(RemoteConfigPayloadTest, OversizedOrDeepPayloadsAreRefusedAndOrdinaryOnesRead) {
    // Padding after "{}" is legal JSON, so size alone decides: MAX_BYTES - 2 spaces land exactly
    // on the bound and pass, MAX_BYTES spaces make two bytes too many.
    const std::string padding(RemoteConfigPayload::MAX_BYTES, ' ');
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // The 128 brackets sit inside the outer object, so that text nests 129 levels.
    const Case cases[] = {
        {"switches", R"({"enable_server_analytics": true, "limit": 3, "name": "x"})", true},
        {"just at the bound", "{}" + std::string(RemoteConfigPayload::MAX_BYTES - 2, ' '), true},
        {"over the bound", "{}" + padding, false},
        {"nested far too deep", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}", false},
        {"nested one past the limit", "{\"a\":" + std::string(128, '[') + std::string(128, ']') + "}", false},
        {"a number the parser cannot hold", R"({"a": 1e999})", false},
        {"not an object", "[1, 2]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto values = RemoteConfigPayload::Parse(c.text, "test payload");
        EXPECT_EQ(values.has_value(), c.accepted);
    }
    const auto values = RemoteConfigPayload::Parse(cases[0].text, "test payload");
    ASSERT_TRUE(values);
    EXPECT_EQ(values->at("enable_server_analytics"), "true");
    EXPECT_EQ(values->at("limit"), "3");
}

TEST(RemoteConfigPayloadTest, NumbersThatAreNotFiniteReadAsNoNumber) {
    const std::pair<const char*, double> cases[] = {
        {"nan", 0.0},       {"NaN", 0.0},   {"-nan", 0.0}, {"inf", 0.0},
        {"-infinity", 0.0}, {"1e999", 0.0}, {"2.5", 2.5},  {"-1e300", -1e300},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RemoteConfigValue(text, RemoteConfigSource::Remote).AsDouble(), expected);
    }
    // Twenty digits overflow 64 bits; the result is 0, not the largest long.
    EXPECT_EQ(RemoteConfigValue("99999999999999999999", RemoteConfigSource::Remote).AsLong(), 0);
}

}  // namespace
}  // namespace Platform
