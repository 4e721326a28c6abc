/*
 * Compares the chapter buttons in a menu scene's JSON with ChapterTable::ROWS in both directions.
 * Buttons are gathered from any depth of the tree, then each is matched to a table row by chapter
 * name and its bound compared. Counts kept by name in that pass let a second pass over the table
 * find chapters with no button or with several.
 */
#include "tools/levelcheck/MenuBoundsCheck.h"

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "shell/ChapterTable.h"

namespace {

// Scenes are a few levels deep; an explicit stack keeps a hostile file from
// exhausting ours.
void CollectChapterItems(const nlohmann::json& root, std::vector<const nlohmann::json*>& out) {
    // The pointers lead into the caller's document, so root must outlive out as well as this
    // stack.
    std::vector<const nlohmann::json*> stack{&root};
    while (!stack.empty()) {
        const nlohmann::json* node = stack.back();
        stack.pop_back();
        if (node->is_object()) {
            auto type = node->find("type");
            if (type != node->end() && type->is_string() && *type == "ChapterItem") out.push_back(node);
            for (const auto& [key, value] : node->items()) stack.push_back(&value);
        } else if (node->is_array()) {
            for (const auto& value : *node) stack.push_back(&value);
        }
    }
}

}  // namespace

std::vector<std::string> MenuBoundsCheck::Check(const std::filesystem::path& menuScene) {
    std::vector<std::string> faults;
    const std::string where = menuScene.string() + ": ";
    std::ifstream in(menuScene);
    // With exceptions off, a missing file and malformed text both end as a discarded value.
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    if (scene.is_discarded()) return {where + "not readable JSON"};

    std::vector<const nlohmann::json*> items;
    CollectChapterItems(scene, items);
    std::map<std::string, int> seen;
    for (const nlohmann::json* item : items) {
        const std::string name = item->value("chapter", std::string());
        const ChapterInfo* row = nullptr;
        for (const ChapterInfo& c : ChapterTable::ROWS)
            if (Engine::EnumName(c.chapter) == name) row = &c;
        if (!row || row->chapter == Chapter::Max) {
            faults.push_back(where + "a chapter button names \"" + name + "\", not a themed chapter");
            continue;
        }
        // Counted before the bound is compared, so a button with a wrong bound is not also
        // reported as absent.
        ++seen[name];
        // An absent bound reads as 0 and is reported. A chapter of 20 levels needs 21 here.
        const int levelMax = item->value("levelMax", 0);
        if (levelMax != row->levelCount + 1)
            faults.push_back(where + "chapter " + name + " shows complete at " + std::to_string(levelMax) +
                             ", but its " + std::to_string(row->levelCount) + " levels end at " +
                             std::to_string(row->levelCount + 1));
    }
    for (const ChapterInfo& c : ChapterTable::ROWS) {
        if (c.chapter == Chapter::Max) continue;
        const std::string name(Engine::EnumName(c.chapter));
        // A name no button used starts at 0 here, so absent and duplicate buttons share one
        // message.
        if (seen[name] != 1)
            faults.push_back(where + "chapter " + name + " has " + std::to_string(seen[name]) + " buttons, not 1");
    }
    return faults;
}
