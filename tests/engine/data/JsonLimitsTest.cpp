/*
 * Checks that JSON nested too deeply is refused with a clear error instead of being processed.
 * Depth is measured in two ways, on raw text and on a parsed tree, and both must agree wherever
 * the text is valid. The template tests then cover both entries: a tree passed straight to
 * Compile, and a file read through Resources.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/JsonLimits.h"
#include "engine/data/Resources.h"
#include "engine/data/Template.h"
#include "engine/log/Debug.h"

using namespace Engine;

namespace {

// A template whose root has `depth` levels of single children below it.
std::string NestedChildren(int depth) {
    // Each level adds an object and an array, so the JSON depth is 2 * depth + 3: a depth of 40
    // gives 83, within the limit of 128, and 12000 gives 24003.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "leaf"})";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}

TEST(JsonLimitsTest, TextDepthSkipsStringsEscapesAndComments) {
    const std::pair<const char*, int> cases[] = {
        {"1", 0},
        {"[]", 1},
        {R"({"a": [1, {"b": []}]})", 4},
        {R"(["[[[[", "\"[[[", "\\"])", 1},
        {"// [[[[\n[ /* {{{{ */ [] ]", 2},
        {"]]]] [", 1},             // stray closers do not go below zero
        {"[[[\"unterminated", 3},  // the parser refuses it; the count must not run away
    };
    for (const auto& [text, depth] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(JsonLimits::Depth(std::string_view(text)), depth);
        // Parsing here ignores comments and returns a discarded value instead of throwing, so
        // malformed cases check the text count alone.
        if (auto parsed = nlohmann::json::parse(text, nullptr, false, true); !parsed.is_discarded()) {
            EXPECT_EQ(JsonLimits::TreeDepth(parsed), depth);
        }
    }
    // Counting stops just past the limit, whatever the real depth.
    EXPECT_EQ(JsonLimits::Depth(std::string_view(std::string(1000000, '['))), JsonLimits::MAX_DEPTH + 1);
}

TEST(JsonLimitsTest, DeepTemplatesAreRefusedWithAnErrorNamingTheFile) {
    for (int depth : {12000, 100000}) {
        SCOPED_TRACE(depth);
        std::string error;
        // The library's parser copes with this depth, so it is Compile that has to refuse the
        // tree.
        auto parsed = nlohmann::json::parse(NestedChildren(depth));
        EXPECT_EQ(Template::Compile("levels/Deep.json", std::move(parsed), false, error), nullptr);
        EXPECT_NE(error.find("levels/Deep.json"), std::string::npos) << error;
        EXPECT_NE(error.find("nested deeper than 128"), std::string::npos) << error;
    }
    // Ordinary nesting still compiles.
    std::string error;
    EXPECT_NE(Template::Compile("ok.json", nlohmann::json::parse(NestedChildren(40)), false, error), nullptr) << error;

    // Read from the content folder, the text is refused before it is parsed.
    const auto folder = std::filesystem::temp_directory_path() / ("json-limits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "resources");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(folder / "resources" / "Deep.json") << NestedChildren(12000);
    const auto previous = Resources::ContentDir();
    Resources::SetContentDir(folder);
    Resources::ClearCache();
    // Static, so that the lambda below can use it without a capture; it is cleared because it
    // would keep its lines if the test were repeated.
    static std::vector<std::string> errors;
    errors.clear();
    Debug::SetCaptureSink([](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    EXPECT_EQ(Resources::Load("Deep"), nullptr);
    // The sink, folder and cache are global, so they are restored before the assertion that can
    // leave the test early.
    Debug::SetCaptureSink(nullptr);
    Resources::SetContentDir(previous);
    Resources::ClearCache();
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("Deep.json: nested deeper than 128"), std::string::npos) << errors[0];
}

}  // namespace
