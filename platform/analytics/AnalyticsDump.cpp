/*
 * Registers one dump section that holds both services' journals side by side, read when the
 * section is produced rather than at registration.
 */
#include "platform/analytics/AnalyticsDump.h"

#include "engine/automation/StateDump.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/GameAnalyticsService.h"

namespace Platform {

void RegisterAnalyticsDump() {
    Engine::StateDump::AddSection("analytics", [] {
        return nlohmann::json{{"analytics", AnalyticsService::Journal().ToJson()},
                              {"gameanalytics", GameAnalyticsService::Journal().ToJson()}};
    });
}

}  // namespace Platform
