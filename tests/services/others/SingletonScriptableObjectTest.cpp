/*
 * Checks how a data asset with a single instance is found by its type name, loaded from a JSON
 * resource, or made in memory when the resource is absent or does not fit. The fixture writes the
 * JSON files into a sandbox and points the resource folder there. OnCreate counts tell a loaded
 * asset from one made in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data/Resources.h"
#include "services/others/SingletonScriptableObject.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdkSandbox.h"

namespace {

using ZendrikSDK::Others::SingletonScriptableObject;

struct TuningAsset : SingletonScriptableObject<TuningAsset> {
    int hintCost = 1;
    // Static and not reset between tests. The exact counts hold because Instance() of each asset
    // type is called in one test only.
    static inline int createCalls = 0;
    void OnCreate() override { ++createCalls; }
};
void from_json(const nlohmann::json& json, TuningAsset& asset) { json.at("hintCost").get_to(asset.hintCost); }

struct AbsentAsset : SingletonScriptableObject<AbsentAsset> {
    static inline int createCalls = 0;
    void OnCreate() override { ++createCalls; }
};

struct MismatchedAsset : SingletonScriptableObject<MismatchedAsset> {
    int level = 0;
    static inline int createCalls = 0;
    void OnCreate() override { ++createCalls; }
};
// at() throws for the fixture's {"stars": 3}, which has no "level"; that is what makes the file
// unfit for this type.
void from_json(const nlohmann::json& json, MismatchedAsset& asset) { json.at("level").get_to(asset.level); }

class SingletonScriptableObjectTest : public ::testing::Test {
protected:
    SingletonScriptableObjectTest() : previousContent(Engine::Resources::ContentDir()) {
        std::filesystem::create_directories(sandbox.Folder() / "content" / "resources");
        Write("TuningAsset", R"({"hintCost": 4})");
        Write("MismatchedAsset", R"({"stars": 3})");
        Engine::Resources::SetContentDir(sandbox.Folder() / "content");
        // Cleared after the folder changes, so that lookups go to the sandbox and not to results
        // from the previous folder.
        Engine::Resources::ClearCache();
    }
    // The body runs before the members are destroyed, so the old folder is back in place while the
    // sandbox still exists.
    ~SingletonScriptableObjectTest() override {
        Engine::Resources::SetContentDir(previousContent);
        Engine::Resources::ClearCache();
    }
    void Write(const std::string& name, const std::string& json) {
        std::ofstream(sandbox.Folder() / "content" / "resources" / (name + ".json")) << json;
    }

    SdkTest::SdkSandbox sandbox;
    std::filesystem::path previousContent;
};

TEST_F(SingletonScriptableObjectTest, ResourcePathIsTheTypeName) {
    EXPECT_EQ(TuningAsset::FileName(), "TuningAsset");
    EXPECT_EQ(TuningAsset::ResourcePath(), "TuningAsset");
}

TEST_F(SingletonScriptableObjectTest, LoadsTheAssetNamedAfterTheType) {
    TuningAsset& asset = TuningAsset::Instance();
    EXPECT_EQ(asset.hintCost, 4);
    EXPECT_EQ(TuningAsset::createCalls, 0);
    EXPECT_EQ(&TuningAsset::Instance(), &asset);
}

TEST_F(SingletonScriptableObjectTest, WithoutAnAssetMakesOneInMemoryOnce) {
    AbsentAsset& asset = AbsentAsset::Instance();
    EXPECT_EQ(AbsentAsset::createCalls, 1);
    EXPECT_EQ(&AbsentAsset::Instance(), &asset);
    EXPECT_EQ(AbsentAsset::createCalls, 1);
}

TEST_F(SingletonScriptableObjectTest, AnAssetThatIsNotATIsReplacedInMemory) {
    LogCapture log;
    MismatchedAsset& asset = MismatchedAsset::Instance();
    // The default value shows that nothing was taken from the unfit file.
    EXPECT_EQ(asset.level, 0);
    EXPECT_EQ(MismatchedAsset::createCalls, 1);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "is not a MismatchedAsset"));
}

}  // namespace
