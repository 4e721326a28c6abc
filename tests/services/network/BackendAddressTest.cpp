/*
 * Checks how the backend's base address is chosen and how request targets are joined to it. An
 * address set in code comes first, then the environment variable, then backend.json in the data
 * folder, and a bad value is skipped with a warning. All of this is process-wide state, so the
 * tests that touch it hold a BackendSettingsSandbox, which starts them with nothing configured and
 * restores the old settings afterwards. The scheme check needs no state and runs without one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/web/BackendAddress.h"
#include "tests/services/network/BackendSettingsSandbox.h"
#include "tests/support/LogCapture.h"

using Engine::BackendAddress;

namespace {

// One row of the source table. For environment, nullopt means the variable is unset, while an
// empty string sets it to nothing; both must lead on to the file.
struct SourceCase {
    const char* name;
    std::string explicitAddress;
    std::optional<std::string> environment;
    std::optional<std::string> configFile;  // backend.json text, nullopt: no file
    std::string expected;
    bool expectWarning;
};

}  // namespace

TEST(BackendAddressTest, SourcesAreTriedInOrderAndBadValuesFallThroughWithAWarning) {
    const std::string file = R"({"url": "https://file.example:3"})";
    const SourceCase cases[] = {
        {"explicit wins", "http://explicit.example:1", "http://env.example:2", file, "http://explicit.example:1",
         false},
        {"environment before file", "", "http://env.example:2", file, "http://env.example:2", false},
        {"file last", "", std::nullopt, file, "https://file.example:3", false},
        {"nothing configured", "", std::nullopt, std::nullopt, "", false},
        {"empty environment is unset", "", "", file, "https://file.example:3", false},
        {"surrounding spaces trimmed", "", " http://env.example:2\n", std::nullopt, "http://env.example:2", false},
        {"explicit not a web address", "ftp://explicit.example", "http://env.example:2", file, "http://env.example:2",
         true},
        {"environment without scheme", "", "env.example:2", file, "https://file.example:3", true},
        {"file not JSON", "", std::nullopt, "{\"url\": ", "", true},
        {"file url not text", "", std::nullopt, R"({"url": 5})", "", true},
        {"file without url", "", std::nullopt, R"({"address": "http://x"})", "", true},
        {"file is an array", "", std::nullopt, R"(["http://x"])", "", true},
        {"scheme without host", "", "http:///path", std::nullopt, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sandbox per row keeps the file and variable of one row from leaking into the next.
        BackendSettingsSandbox sandbox;
        LogCapture log;
        BackendSettingsSandbox::SetEnvironment(c.environment);
        if (c.configFile) sandbox.WriteConfigFile(*c.configFile);
        // Reload comes after the variable and the file are in place, because values once read are
        // remembered until then. In the row without a scheme, "env.example:2" is refused with a
        // warning and the file's address is used.
        BackendAddress::Reload();
        BackendAddress::Set(c.explicitAddress);
        EXPECT_EQ(BackendAddress::Get(), c.expected);
        EXPECT_EQ(log.Warnings() > 0, c.expectWarning) << log.All();
    }
}

TEST(BackendAddressTest, EnvironmentAndFileAreReadOnceUntilReload) {
    BackendSettingsSandbox sandbox;
    sandbox.WriteConfigFile(R"({"url": "http://first.example"})");
    EXPECT_EQ(BackendAddress::Get(), "http://first.example");
    sandbox.WriteConfigFile(R"({"url": "http://second.example"})");
    // The first Get remembered the file's address, so rewriting the file changes nothing until
    // Reload.
    EXPECT_EQ(BackendAddress::Get(), "http://first.example");
    BackendAddress::Reload();
    EXPECT_EQ(BackendAddress::Get(), "http://second.example");

    // Removing the explicit address uncovers the remembered one again.
    BackendAddress::Set("http://explicit.example");
    EXPECT_EQ(BackendAddress::Get(), "http://explicit.example");
    BackendAddress::Set("");
    EXPECT_EQ(BackendAddress::Get(), "http://second.example");
}

TEST(BackendAddressTest, BaseGoesInFrontOfPathOnlyTargetsWithOneSlash) {
    struct JoinCase {
        std::string base;
        std::string target;
        std::string expected;
    };
    // A slash is dropped or added so that exactly one stands at the joint, and a path in the base,
    // such as /api, is kept. An empty target gives the base with no slash added. A target with its
    // own scheme, in upper or lower case, ignores the base.
    const JoinCase cases[] = {
        {"http://h:8080", "/v4/games", "http://h:8080/v4/games"},
        {"http://h:8080/", "/v4/games", "http://h:8080/v4/games"},
        {"http://h:8080", "v4/games", "http://h:8080/v4/games"},
        {"https://h/api", "/v4/games?limit=1", "https://h/api/v4/games?limit=1"},
        {"http://h", "", "http://h"},
        {"http://h", "https://elsewhere.example/x", "https://elsewhere.example/x"},
        {"http://h", "HTTP://Elsewhere/x", "HTTP://Elsewhere/x"},
    };
    BackendSettingsSandbox sandbox;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.target);
        BackendAddress::Set(c.base);
        std::string error;
        const auto resolved = BackendAddress::Resolve(c.target, error);
        ASSERT_TRUE(resolved.has_value()) << error;
        EXPECT_EQ(*resolved, c.expected);
    }
}

TEST(BackendAddressTest, PathOnlyTargetWithoutBaseNamesTheSources) {
    // The sandbox leaves all three sources empty, so Resolve has no base and must fail. Its error
    // has to name the target and the places where an address can be configured.
    BackendSettingsSandbox sandbox;
    std::string error;
    EXPECT_FALSE(BackendAddress::Resolve("/v4/games", error).has_value());
    EXPECT_NE(error.find("/v4/games"), std::string::npos) << error;
    EXPECT_NE(error.find("GAME_BACKEND_URL"), std::string::npos) << error;
    EXPECT_NE(error.find("backend.json"), std::string::npos) << error;

    // A full address needs no base at all.
    error.clear();
    EXPECT_EQ(BackendAddress::Resolve("http://127.0.0.1:1/x", error).value_or(""), "http://127.0.0.1:1/x");
}

TEST(BackendAddressTest, OnlyASchemeFollowedByDoubleSlashCountsAsScheme) {
    const std::pair<const char*, bool> cases[] = {
        {"http://a", true}, {"HTTPS://a", true},         {"git+ssh://a", true}, {"/v4/a:b", false},     {"v4/x", false},
        {"", false},        {"localhost:8080/x", false}, {"1http://a", false},  {"?a=http://b", false},
    };
    for (const auto& [target, expected] : cases) EXPECT_EQ(BackendAddress::HasScheme(target), expected) << target;
}
