/*
 * Extends a gameplay record's "data" object in place, skipping members left at their defaults.
 */
#include "analytics/GameplayExtras.h"

namespace Analytics {

void GameplayExtras::AddTo(nlohmann::ordered_json& data) const {
    if (!chapter.empty()) data["chapter"] = chapter;
    if (skipped) data["skipped"] = true;
    // A negative count is left out too.
    if (hints > 0) data["hints"] = hints;
}

}  // namespace Analytics
