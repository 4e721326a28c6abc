/*
 * Builds, reads and writes the level plan, a text file with one line per level. The default plan
 * walks the chapters, main line first, and gives each level that isn't hand-made a mode, a design,
 * a difficulty and a seed. Its choices come from hashes of folder names and level numbers plus
 * running counters, so the same chapter table and design catalog give the same plan. Loading and
 * saving share one field order, so a change to the line format has to be made in both.
 */
#include "tools/levelgen/LevelPlan.h"

#include "shell/ChapterTable.h"

#include <array>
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

int DifficultyOf(const PlanChapter& chapter, int level) {
    // Wrapped in std::string so the text is compared; two const char* would compare addresses.
    const bool main = std::string(chapter.folder) == "levels";
    // Themed chapters open after 30+ main levels, so they start a step higher.
    const int base = main ? 1 : 2;
    const int span = main ? 5 : 4;
    // Integer division makes equal steps over the chapter. With a count of 100, main level 50
    // gives 1 + 245 / 100 = 3, then 4 because it is a tenth level. The count must not be 0; the
    // caller's loop guarantees that by running only up to it.
    int d = base + (span * (level - 1)) / chapter.count;
    if (level % 10 == 0) ++d;  // every tenth level is a little harder
    return d > 6 ? 6 : d;
}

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

LevelPlan LevelPlan::MakeDefault(const DesignCatalog& designs) {
    LevelPlan plan;
    for (const PlanChapter& chapter : Chapters()) {
        // One random stream per chapter, seeded by its folder, so adding or resizing a chapter
        // leaves the mode order of the others unchanged.
        LevelRandom random(LevelRandom::Hash(chapter.folder));
        std::map<std::string, int> used;  // designs per mode handed out so far
        std::array<std::string, 5> block = MODES;
        std::string previous;
        int inBlock = 5;
        for (int level = 1; level <= chapter.count; ++level) {
            PlanEntry e;
            e.folder = chapter.folder;
            e.level = level;
            // Depends only on folder and level number, so a level keeps its seed when others
            // change. The mask keeps 31 bits, well inside what Load accepts.
            e.seed = static_cast<unsigned>(LevelRandom::Hash(e.folder + "/" + std::to_string(level)) & 0x7FFFFFFF);
            const bool main = e.folder == "levels";
            if (main && AUTHORED_MAIN.count(level)) {
                e.authored = true;
                plan.entries.push_back(e);
                // A hand-made level breaks the run, so the next mode has nothing to differ from.
                // It takes no mode from the block either: on the main line, levels 2, 3, 8, 9 and
                // 10 use up the first block and level 11 shuffles the next.
                previous.clear();
                continue;
            }
            // Every mode once per block of five, shuffled, never the same twice in a row.
            if (inBlock == 5) {
                for (int i = 4; i > 0; --i) std::swap(block[i], block[random.Below(i + 1)]);
                // Only a block's first mode can repeat its predecessor, since modes inside a block
                // differ. Swapping it with one of the other four keeps each mode in the block
                // once.
                if (block[0] == previous) std::swap(block[0], block[1 + random.Below(4)]);
                inBlock = 0;
            }
            e.mode = block[inBlock++];
            previous = e.mode;
            const auto& list = designs.Designs(chapter.theme, e.mode);
            const int n = static_cast<int>(list.size());
            // Goes round the theme's designs for this mode in list order: with three designs,
            // successive uses take 0, 1, 2, 0. From level 97 on, level / 97 shifts that cycle by
            // one. The test on n also avoids a modulo by zero.
            e.design = n ? list[(used[e.mode]++ + level / 97) % n].id : "";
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
        // Same order as the extractions in Load, which splits on whitespace.
        out << ' ' << e.mode << ' ' << e.design << ' ' << e.difficulty << ' ' << e.seed;
        if (e.character) out << " character";
        out << '\n';
    }
    return static_cast<bool>(out);
}
