#pragma once
#include <nlohmann/json.hpp>

#include "analytics/ServerAnalyticsTypes.h"

namespace Analytics {

/// One gameplay fact for the server event log.
struct DataGameplay {
    int level = 0;
    GAMEPLAY_STATE gameplayState = GAMEPLAY_STATE::WIN;

    /// {"level": level, "result": name of the state (or its decimal text)}.
    nlohmann::ordered_json toJSON() const;
};

}  // namespace Analytics
