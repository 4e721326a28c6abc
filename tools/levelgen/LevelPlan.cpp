#include "tools/levelgen/LevelPlan.h"

#include "shell/ChapterTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/levelgen/DesignCatalog.h"
#include "tools/levelgen/LevelRandom.h"

namespace {

const std::array<std::string, 5> MODES{"Draw", "Delete", "Search", "Xray", "Drag"};

// Main-line levels whose tutorial overlays need a particular level; they are hand-made.
const std::set<int> AUTHORED_MAIN{1, 4, 5, 6, 7, 12, 13};

// Rises a little with every level, so no level is a step harder than the one before.
double DifficultyOf(const PlanChapter& chapter, int level) {
    const bool main = std::string(chapter.folder) == "levels";
    double d = 0;
    if (main) {
        // The top is reached at three quarters of the main line; it climbs fastest early on.
        const double progress = std::min(1.0, (level - 1) / (0.75 * (chapter.count - 1)));
        d = 1.0 + 5.0 * std::pow(progress, 0.85);
    } else {
        // Themed chapters open after 30+ main levels, so they start higher.
        d = 2.0 + 3.0 * (level - 1) / std::max(1, chapter.count - 1);
    }
    return std::round(std::clamp(d, 1.0, 6.0) * 10.0) / 10.0;
}

// The designs of the hand-made main-line levels.
const std::map<int, std::string> AUTHORED_DESIGNS{
    {1, "Draw fence_house"},   {4, "Delete mud_star"}, {5, "Delete snow_coin"}, {6, "Delete leaves_bone"},
    {7, "Delete cloud_crown"}, {12, "Drag fish_cat"},  {13, "Search find_star"}};

}  // namespace

const std::vector<PlanChapter>& LevelPlan::Chapters() {
    // The main line first, then the themed chapters in table order; the
    // table's texts are literals, so their data is terminated.
    static const std::vector<PlanChapter> chapters = [] {
        std::vector<PlanChapter> rows;
        const ChapterInfo& main = ChapterTable::Of(Chapter::Max);
        rows.push_back({main.folder.data(), main.levelCount, main.theme.data()});
        for (const ChapterInfo& c : ChapterTable::ROWS)
            if (c.chapter != Chapter::Max) rows.push_back({c.folder.data(), c.levelCount, c.theme.data()});
        return rows;
    }();
    return chapters;
}

std::string LevelPlan::AuthoredDesign(int level) {
    auto it = AUTHORED_DESIGNS.find(level);
    return it == AUTHORED_DESIGNS.end() ? std::string() : it->second;
}

LevelPlan LevelPlan::MakeDefault(const DesignCatalog& designs) {
    LevelPlan plan;
    for (const PlanChapter& chapter : Chapters()) {
        LevelRandom random(LevelRandom::Hash(chapter.folder));
        std::map<std::string, int> lastUse;  // "mode design" -> the level it was last shown on
        std::array<std::string, 5> block = MODES;
        std::string previous;
        int inBlock = 5;
        const bool main = std::string(chapter.folder) == "levels";
        if (main)
            for (const auto& [level, design] : AUTHORED_DESIGNS) lastUse[design] = level;
        // The least recently shown design of a mode, and the level it was last shown on (0: never).
        auto freshest = [&](const std::string& mode, int level, int& last) -> std::string {
            std::string best;
            last = level;
            for (const Design& d : designs.Designs(chapter.theme, mode)) {
                const std::string key = mode + " " + d.id;
                auto it = lastUse.find(key);
                // A hand-made level later in the line counts as shown already.
                const int when = it == lastUse.end() ? 0 : (it->second > level ? level : it->second);
                if (best.empty() || when < last) {
                    best = d.id;
                    last = when;
                }
            }
            return best;
        };
        for (int level = 1; level <= chapter.count; ++level) {
            PlanEntry e;
            e.folder = chapter.folder;
            e.level = level;
            e.seed = static_cast<unsigned>(LevelRandom::Hash(e.folder + "/" + std::to_string(level)) & 0x7FFFFFFF);
            if (main && AUTHORED_MAIN.count(level)) {
                e.authored = true;
                plan.entries.push_back(e);
                previous.clear();
                continue;
            }
            // Every mode once per block of five, shuffled, never the same twice in a row.
            if (inBlock == 5) {
                for (int i = 4; i > 0; --i) std::swap(block[i], block[random.Below(i + 1)]);
                if (block[0] == previous) std::swap(block[0], block[1 + random.Below(4)]);
                inBlock = 0;
            }
            // A mode whose every design was shown too recently waits for a later place in its block.
            for (int later = inBlock; later < 5; ++later) {
                int last = 0;
                freshest(block[static_cast<std::size_t>(later)], level, last);
                const bool fresh = last == 0 || level - last >= DESIGN_GAP;
                if (fresh && block[static_cast<std::size_t>(later)] != previous) {
                    std::swap(block[static_cast<std::size_t>(inBlock)], block[static_cast<std::size_t>(later)]);
                    break;
                }
            }
            e.mode = block[static_cast<std::size_t>(inBlock++)];
            previous = e.mode;
            int last = 0;
            e.design = freshest(e.mode, level, last);
            lastUse[e.mode + " " + e.design] = level;
            e.difficulty = DifficultyOf(chapter, level);
            e.character = e.mode == "Drag" && level % 3 == 0;
            plan.entries.push_back(e);
        }
    }
    return plan;
}

std::optional<LevelPlan> LevelPlan::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    LevelPlan plan;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        PlanEntry e;
        std::string word;
        if (!(words >> e.folder >> e.level) || e.level < 1) {
            error = file.string() + ":" + std::to_string(number) + ": expected \"folder level ...\"";
            return std::nullopt;
        }
        // A line that ends after the level number leaves word empty, takes the else branch and is
        // rejected there for its missing fields.
        words >> word;
        if (word == "authored") {
            e.authored = true;
        } else {
            e.mode = word;
            // Read as a signed 64-bit number so that a minus sign shows up as a negative value and
            // is refused; extracting into an unsigned would wrap it.
            long long seed = -1;
            if (!(words >> e.design >> e.difficulty >> seed) || seed < 0 || e.difficulty < 1 || e.difficulty > 6) {
                error = file.string() + ":" + std::to_string(number) +
                        ": expected \"folder level mode design difficulty(1-6) seed [character]\"";
                return std::nullopt;
            }
            e.seed = static_cast<unsigned>(seed);
            while (words >> word) {
                if (word == "character") {
                    e.character = true;
                } else {
                    error = file.string() + ":" + std::to_string(number) + ": unknown flag \"" + word + "\"";
                    return std::nullopt;
                }
            }
        }
        plan.entries.push_back(e);
    }
    return plan;
}

std::string LevelPlan::FormatDifficulty(double difficulty) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", std::round(difficulty * 10.0) / 10.0);
    return text;
}

bool LevelPlan::Save(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::trunc);
    out << "# Level plan: one line per level; levelgen turns it into the templates under content/resources/.\n"
           "# folder level mode design difficulty(1-6) seed [character]   or   folder level authored\n"
           "# Designs are listed by theme in designs.json. Edit a line and run `levelgen build` to regenerate.\n";
    for (const PlanEntry& e : entries) {
        out << e.folder << ' ' << e.level;
        if (e.authored) {
            out << " authored\n";
            continue;
        }
        out << ' ' << e.mode << ' ' << e.design << ' ' << FormatDifficulty(e.difficulty) << ' ' << e.seed;
        if (e.character) out << " character";
        out << '\n';
    }
    return static_cast<bool>(out);
}
