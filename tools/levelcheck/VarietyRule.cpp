/*
 * Reduces a level to a short text and a backdrop name, then looks for repeats across a list of
 * levels. LookOf reads one level's objects into a LevelLook, and Check walks a list of those looks
 * once, front to back. All memory of earlier levels sits in locals of Check, so each call starts
 * fresh. Within a folder the looks must come in ascending level number, because gaps and runs are
 * plain differences between the current number and a remembered one.
 */
#include "tools/levelcheck/VarietyRule.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/DragState.h"
#include "levels/erase/ObjectEraser.h"
#include "levels/search/ItemSearch.h"
#include "levels/search/SearchState.h"

namespace {

// Sorting orders of the level layout: stage, draw picture, what a cover hides.
constexpr int STAGE_ORDER = 1;
constexpr int PICTURE_ORDER = 3;
constexpr int PRIZE_ORDER = 5;

// Gives an empty string for a null object, a missing renderer or a renderer without a sprite.
// LookOf skips empty names when it joins the design, so its callers need no checks of their own.
std::string SpriteOf(const Engine::GameObject* object) {
    if (!object) return {};
    const auto* renderer = object->GetComponent<Engine::SpriteRenderer>();
    return renderer && renderer->sprite ? renderer->sprite->name : std::string();
}

std::string LevelName(const LevelLook& look) { return look.folder + "/Level" + std::to_string(look.level); }

}  // namespace

LevelLook VarietyRule::LookOf(const std::string& resourcePath, const LevelManager& level,
                              const Engine::GameObject& root) {
    LevelLook look;
    const auto slash = resourcePath.rfind('/');
    look.folder = slash == std::string::npos ? std::string() : resourcePath.substr(0, slash);
    // For "levels/Level12" the slash is at 6, so the folder is "levels"; "Level" is found at 7 and
    // the digits start 5 characters later, giving 12. The search is case-sensitive, so the
    // lower-case folder name does not match.
    const auto number = resourcePath.rfind("Level");
    if (number != std::string::npos) look.level = std::atoi(resourcePath.c_str() + number + 5);

    std::set<std::string> pictures;  // sorted, so the order of objects does not matter
    const auto renderers = root.GetComponentsInChildren<Engine::SpriteRenderer>(true);
    for (const auto* r : renderers) {
        if (!r->sprite) continue;
        if (r->sortingOrder == STAGE_ORDER && look.backdrop.empty()) look.backdrop = r->sprite->name;
        // Orders 3 and 5 mean something else in other modes: a generated Search level has its
        // items and look-alike at 3 and its hiders at 5. Without the mode test those would become
        // part of the design.
        if (level.mode == GameMode::Draw && r->sortingOrder == PICTURE_ORDER) pictures.insert(r->sprite->name);
        if (level.mode == GameMode::Delete && r->sortingOrder == PRIZE_ORDER) pictures.insert(r->sprite->name);
    }
    switch (level.mode) {
        case GameMode::Delete:
            // Only accepted pieces count, so swapping the decoys does not make a repeated puzzle
            // pass as a new one.
            for (const ObjectEraser* piece : root.GetComponentsInChildren<ObjectEraser>(true))
                if (piece->_isAccept) pictures.insert(SpriteOf(piece->gameObject));
            break;
        case GameMode::Search:
            if (!SearchState::Of(level).listObjectItem.empty())
                pictures.insert(SpriteOf(SearchState::Of(level).listObjectItem.front()));
            break;
        case GameMode::Xray:
            // The first entry stands for the container; generated levels list the box there,
            // followed by its ghost. The ItemSearch objects add the prize, while junk has no such
            // component and stays out.
            if (!SearchState::Of(level).listObjectRemove_Xray.empty())
                pictures.insert(SpriteOf(SearchState::Of(level).listObjectRemove_Xray.front()));
            for (const ItemSearch* item : root.GetComponentsInChildren<ItemSearch>(true))
                pictures.insert(SpriteOf(item->gameObject));
            break;
        case GameMode::Drag:
            pictures.insert(SpriteOf(DragState::Of(level).itemDrag));
            if (DragState::Of(level).posSuccessDrag)
                pictures.insert(SpriteOf(DragState::Of(level).posSuccessDrag->gameObject));
            break;
        default: break;
    }
    // The mode's numeric value is the index, so the name table must keep the order of the enum.
    look.design = std::string(Engine::EnumNames<GameMode>::values[static_cast<int>(level.mode)]);
    for (const std::string& p : pictures)
        if (!p.empty()) look.design += " " + p;
    return look;
}

std::vector<std::string> VarietyRule::Check(const std::vector<LevelLook>& levels) {
    std::vector<std::string> faults;
    std::map<std::string, std::map<std::string, int>> lastShown;  // folder -> design -> level
    std::map<std::string, std::string> ownerOf;                   // backdrop -> the first chapter showing it
    std::set<std::string> sharedReported;
    std::string runBackdrop;
    int runStart = 0;
    for (const LevelLook& look : levels) {
        auto& shown = lastShown[look.folder];
        // With a gap of 15, a design from level 2 is a fault on level 16 (14 levels later) and
        // allowed on level 17.
        if (auto it = shown.find(look.design); it != shown.end() && look.level - it->second < DESIGN_GAP)
            faults.push_back(LevelName(look) + ": design \"" + look.design + "\" was shown on level " +
                             std::to_string(it->second) + ", " + std::to_string(look.level - it->second) +
                             " levels before (a design waits " + std::to_string(DESIGN_GAP) + ")");
        // Stored even after a fault, so the next repeat is measured from the latest showing.
        shown[look.design] = look.level;

        if (look.backdrop.empty()) continue;
        // emplace keeps an existing entry, so the owner remains the first folder that showed the
        // backdrop. The insert into sharedReported comes last in the condition, which limits it to
        // real clashes and gives one line per shared backdrop.
        auto [owner, fresh] = ownerOf.emplace(look.backdrop, look.folder);
        if (!fresh && owner->second != look.folder && sharedReported.insert(look.backdrop).second)
            faults.push_back(LevelName(look) + ": backdrop \"" + look.backdrop + "\" is also chapter " + owner->second +
                             "'s (each chapter has its own)");
        if (look.folder != MAIN_FOLDER) continue;
        // A run starting at level 1 is reported at level 26, where 26 - 1 + 1 equals 25 + 1. The
        // test is for equality, so level 27 does not report the same run again.
        if (look.backdrop != runBackdrop) {
            runBackdrop = look.backdrop;
            runStart = look.level;
        } else if (look.level - runStart + 1 == BACKDROP_RUN + 1) {
            faults.push_back(LevelName(look) + ": backdrop \"" + look.backdrop + "\" has been shown since level " +
                             std::to_string(runStart) + " (a new one is due every " + std::to_string(BACKDROP_RUN) +
                             " levels)");
        }
    }
    return faults;
}
