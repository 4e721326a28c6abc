#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/levelgen/ArtCatalog.h"
#include "tools/levelgen/DesignCatalog.h"
#include "tools/levelgen/LevelPlan.h"
#include "tools/levelgen/LevelRandom.h"

/// Turns one plan entry into a level template (the JSON the game loads).
/// Positions are world units in the 720x1280 portrait frame (100 px per unit);
/// everything stays inside the play area between the HUD and the bottom buttons.
class LevelBuilder {
public:
    using Json = nlohmann::ordered_json;

    LevelBuilder(const DesignCatalog& designs, ArtCatalog& art) : designs(designs), art(art) {}

    /// The template, or null with `error` set (unknown design, missing art).
    Json Build(const PlanEntry& entry, const std::string& theme, std::string& error);
    /// Art names that were missing and got a stand-in size.
    const std::vector<std::string>& MissingArt() const { return missing; }

    struct Vec {
        double x = 0;
        double y = 0;
    };

private:
    Json BuildDraw(const Design& d);
    Json BuildDelete(const Design& d);
    Json BuildSearch(const Design& d);
    Json BuildXray(const Design& d);
    Json BuildDrag(const Design& d);

    Json Sprite(const std::string& name, const std::string& art, Vec at, int order, double scale = 1.0);
    Json Node(const std::string& name, Vec at);
    Json Character(Vec at);
    void AddStage();
    /// The erase hint marker: a rubbing hand, started by the paid hint.
    Json RubHint();
    void AddMarkers(Vec successAt, Vec emojiAt);
    /// A spot for the win emoji near `near` whose rising emoji pass none of `found`.
    static Vec EmojiBeside(Vec near, const std::vector<Vec>& found);
    ArtCatalog::Size SizeOf(const std::string& art);
    /// How far each cell of a grid level moves from its place (none on the first levels); `room` is
    /// the sideways reach that keeps the pieces apart.
    std::vector<Vec> Shifts(int count, double difficulty, double room);
    /// A random point in the box, at least `gap` from every point of `taken`; false after many tries.
    bool Place(Vec lo, Vec hi, double gap, const std::vector<Vec>& taken, Vec& out);

    const DesignCatalog& designs;
    ArtCatalog& art;
    std::vector<std::string> missing;

    // State of the template being built.
    const PlanEntry* entry = nullptr;
    std::string theme;
    LevelRandom random{1};
    Json manager;
    Json children;
};
