#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "shell/Chapter.h"

/// One line of levels: where its templates live, how many there are, the
/// title shown in play and the art theme the level generator draws from.
struct ChapterInfo {
    Chapter chapter;
    std::string_view folder;
    int levelCount;
    std::string_view displayName;
    std::string_view theme;
};

/// The chapter table: the one place that says which chapters exist and how
/// long they are. The game, the level generator and the level checker read it.
class ChapterTable {
public:
    /// In the order of the Chapter values.
    static constexpr std::array<ChapterInfo, 5> ROWS{{
        {Chapter::Cheating, "levelschaptercheating", 50, "CHEATING", "cheating"},
        {Chapter::Human, "levelschapterhuman", 25, "HUMAN", "human"},
        {Chapter::Circle, "levelschaptercircle", 25, "CIRCLE", "circle"},
        {Chapter::Around, "levelschapteraround", 20, "AROUND", "around"},
        {Chapter::Max, "levels", 600, "MAX", "max"},
    }};

    /// The row of `chapter`; the main line's for a value outside the table.
    static constexpr const ChapterInfo& Of(Chapter chapter) {
        const auto index = static_cast<std::size_t>(chapter);
        return index < ROWS.size() ? ROWS[index] : ROWS[static_cast<std::size_t>(Chapter::Max)];
    }
};
