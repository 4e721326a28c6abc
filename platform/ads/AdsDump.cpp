/*
 * Registers a state dump section that, when asked for, takes the ad journal's JSON and adds the
 * current state under "state".
 */
#include "platform/ads/AdsDump.h"

#include "engine/automation/StateDump.h"
#include "platform/ads/AdJournal.h"
#include "platform/ads/AdMediation.h"

namespace Platform {

void RegisterAdsDump() {
    Engine::StateDump::AddSection("ads", [] {
        nlohmann::json j = AdMediation::Journal().ToJson();
        j["state"] = AdMediation::StateJson();
        return j;
    });
}

}  // namespace Platform
