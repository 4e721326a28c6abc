/*
 * Checks that the calls written in the JSON content can be resolved against the app's registered
 * types. The fixture registers those types before each test, then files are read, compiled as
 * templates and asked for their unresolved calls, which come back as lines of text. One test walks
 * the whole content tree and expects no such lines; the other misspells one handler in memory and
 * expects exactly one, so a checker that finds nothing cannot pass.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/EngineSetup.h"
#include "engine/data/Template.h"
#include "samples/SampleTypes.h"
#include "services/ServicesTypes.h"
#include "shell/GameTypes.h"

namespace {

namespace fs = std::filesystem;

const fs::path CONTENT = fs::path(GAME_SOURCE_DIR) / "content";

// Every type the app registers, so each name a file uses can be looked up.
class ContentCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineTypes();
        ZendrikSDK::RegisterServicesTypes();
        ZendrikSDK::Samples::RegisterSampleTypes();
        RegisterGameTypes();
    }

    static nlohmann::json Read(const fs::path& file) {
        std::ifstream in(file);
        // With exceptions off, bad JSON or a file that cannot be opened gives a discarded value,
        // which callers must test for.
        return nlohmann::json::parse(in, nullptr, false);
    }
    static bool IsObjectFile(const nlohmann::json& doc) {
        return doc.is_object() && doc.contains("objects") && doc["objects"].is_array();
    }
    // Only files directly in content/scenes count; one in a deeper folder would be compiled as a
    // template.
    static bool IsScene(const fs::path& file) { return file.parent_path() == CONTENT / "scenes"; }

    // The file's problems: a compile error, else every call that would not run.
    static std::vector<std::string> Problems(const std::string& name, nlohmann::json doc, bool scene) {
        std::string error;
        auto compiled = Engine::Template::Compile(name, std::move(doc), scene, error);
        if (!compiled) return {error};
        return compiled->UnresolvedCalls();
    }
};

// The first call object of `node` that names `method`, or null.
nlohmann::json* FindCall(nlohmann::json& node, const std::string& method) {
    // contains() comes first because [] on a non-const object would insert a missing "method" key.
    if (node.is_object() && node.contains("method") && node["method"] == method) return &node;
    // Iterating a plain value such as a string yields that value itself, so without this check the
    // recursion would not end.
    if (!node.is_structured()) return nullptr;
    for (auto& child : node)
        if (auto* found = FindCall(child, method)) return found;
    return nullptr;
}

TEST_F(ContentCallsTest, EveryCallInScenesAndTemplatesResolves) {
    std::vector<std::string> problems;
    int scenes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(CONTENT)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const std::string name = fs::relative(entry.path(), CONTENT).string();
        nlohmann::json doc = Read(entry.path());
        if (doc.is_discarded()) {
            problems.push_back(name + ": not JSON");
            continue;
        }
        if (!IsObjectFile(doc)) continue;  // plans, skeletons, lists
        const bool scene = IsScene(entry.path());
        scenes += scene ? 1 : 0;
        for (auto& p : Problems(name, std::move(doc), scene)) problems.push_back(std::move(p));
    }
    // Guards against an empty pass, where a wrong folder would yield no problems.
    EXPECT_GT(scenes, 0) << "no scene found under " << CONTENT;
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

TEST_F(ContentCallsTest, APlantedMisspeltHandlerInTheMenuSceneIsFound) {
    nlohmann::json menu = Read(CONTENT / "scenes/Menu1.json");
    ASSERT_TRUE(IsObjectFile(menu));
    // Passes a copy, since menu is edited below; a clean start ties the later problem to the
    // misspelling.
    ASSERT_TRUE(Problems("scenes/Menu1.json", menu, true).empty());

    nlohmann::json* call = FindCall(menu, "ClickButtonSetting");
    ASSERT_NE(call, nullptr);
    (*call)["method"] = "ClickButtonSettng";
    // The move leaves `call` pointing into a document given away, so it must not be used after
    // this.
    const auto problems = Problems("scenes/Menu1.json", std::move(menu), true);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("the call MenuManager.ClickButtonSettng"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("/onClick/0"), std::string::npos) << problems[0];
}

}  // namespace
