/*
 * Turns a chapter name and level bounds into a checked request. The name is looked up first,
 * because the chapter's level count is needed to complete and limit the range, and the first
 * problem found ends the check with its message.
 */
#include "app/autoplay/AutoplayRequest.h"

#include "engine/data/EnumNames.h"
#include "shell/GamePlayManager.h"

int AutoplayRequest::LevelCount(Chapter chapter) { return GamePlayManager::InfoOf(chapter).levelCount; }

std::optional<AutoplayRequest> AutoplayRequest::Make(const std::string& chapterName, int from, int to,
                                                     const std::string& contactSheet, std::string& error) {
    AutoplayRequest r;
    bool known = false;
    std::string names;
    int index = 0;
    // The index counts along with the names, which relies on the enum's values running from 0 in
    // the order of this table. The loop does not stop at a match, so the error text can list every
    // name.
    for (const std::string_view name : Engine::EnumNames<Chapter>::values) {
        names += (names.empty() ? "" : ", ") + std::string(name);
        if (name == chapterName) {
            r.chapter = static_cast<Chapter>(index);
            known = true;
        }
        ++index;
    }
    if (!known) {
        error = "--chapter: unknown chapter \"" + chapterName + "\" (one of " + names + ")";
        return std::nullopt;
    }
    const int count = LevelCount(r.chapter);
    r.from = from;
    if (to < 0) {
        error = "--to must be at least 1, got " + std::to_string(to);
        return std::nullopt;
    }
    // In a chapter of 40 levels, 0 becomes 40 and 12 stays 12; negative values were refused above.
    r.to = to == 0 ? count : to;
    r.contactSheet = contactSheet;
    if (r.from < 1) {
        error = "--from must be at least 1, got " + std::to_string(r.from);
        return std::nullopt;
    }
    if (r.to > count) {
        error = "--to " + std::to_string(r.to) + " is past the last level of " + chapterName + " (" +
                std::to_string(count) + ")";
        return std::nullopt;
    }
    if (r.from > r.to) {
        error = "--from " + std::to_string(r.from) + " is after --to " + std::to_string(r.to);
        return std::nullopt;
    }
    return r;
}
