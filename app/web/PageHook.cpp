/*
 * Answers a page script's questions about the running game and carries out its few commands. Each
 * call looks up the current World afresh and returns a fixed fallback when it is missing. Planned
 * touches come from TouchPlanner, while holding time and step timing go through a PageHookModule
 * that Module attaches to the World on demand. Answers are built as JSON values and written out by
 * JsonText.
 */
#include "app/web/PageHook.h"

#include <nlohmann/json.hpp>

#include "app/autoplay/AutoplayRequest.h"
#include "app/autoplay/TouchPlanner.h"
#include "app/web/PageHookModule.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/automation/StateDump.h"
#include "engine/core/World.h"
#include "engine/data/EnumNames.h"
#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"
#include "levels/core/GameMode.h"
#include "levels/core/LevelManager.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"

namespace {

constexpr const char* GAMEPLAY_SCENE = "GamePlay";

// Text from stored settings or level data may not be valid UTF-8: replaced, never thrown.
template <class Json>
std::string JsonText(const Json& value) {
    // The -1 selects compact output on one line, and false leaves non-ASCII characters unescaped.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <class Enum>
std::string NameOf(Enum value) {
    const auto index = static_cast<std::size_t>(value);
    const auto& names = Engine::EnumNames<Enum>::values;
    // A value beyond the name table is written as its number, so an unexpected enum value cannot
    // read past the end.
    return index < std::size(names) ? std::string(names[index]) : std::to_string(index);
}

}  // namespace

PageHookModule* PageHook::Module(Engine::World& world) {
    // Looks before adding, so repeated calls share one module and its recorded times.
    if (auto* module = world.GetModule<PageHookModule>()) return module;
    return world.AddModule(std::make_unique<PageHookModule>());
}

std::string PageHook::State() {
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) return "null";
    // Called for its side effect: the first state request already starts the frame timing.
    Module(*world);
    return JsonText(Engine::StateDump::Build(*world));
}

std::string PageHook::Gestures(int attempt) {
    Engine::World* world = Engine::World::CurrentOrNull();
    const GamePlayManager* game = GamePlayManager::Instance;
    if (!world || !game || !game->levelManager) return "null";
    std::string note;
    // A negative attempt is raised to 0, because the planner divides by 1 + attempt and -1 would
    // make that zero.
    const auto gestures = TouchPlanner::Plan(*game, attempt < 0 ? 0 : attempt, note);
    nlohmann::json planned = nlohmann::json::array();
    for (const Gesture& g : gestures) {
        nlohmann::json frames = nlohmann::json::array();
        for (const auto& p : g.frames) frames.push_back({p.x, p.y});
        planned.push_back({{"frames", std::move(frames)}, {"settle", g.settleSeconds}});
    }
    const Chapter chapter = GameManager::Instance ? GameManager::Instance->currentChapter : Chapter::Max;
    const nlohmann::json answer = {{"chapter", NameOf(chapter)},
                                   {"level", game->currentLevel},
                                   {"mode", NameOf(game->levelManager->mode)},
                                   {"note", note},
                                   {"gestures", std::move(planned)}};
    return JsonText(answer);
}

std::string PageHook::ElementCentre(const std::string& name) {
    // The hook is a callable that may be unset, so it is tested before the call; an unset hook
    // answers like an element that is not shown.
    const auto& centre = Engine::ScriptRunner::UiHooks().elementCentre;
    const auto at = centre ? centre(name) : std::nullopt;
    if (!at) return "null";
    return JsonText(nlohmann::json::array({at->x, at->y}));
}

std::string PageHook::OpenLevel(const std::string& chapterName, int number) {
    Engine::World* world = Engine::World::CurrentOrNull();
    std::string error;
    // The number is passed as both ends of the range, which makes it a request for one level. A
    // refused request returns its error text before any game state is changed.
    const auto request = AutoplayRequest::Make(chapterName, number, number, "", error);
    if (!request) return JsonText(nlohmann::json{{"error", error}});
    if (!world || !GameManager::Instance)
        return JsonText(nlohmann::json{{"error", "the game manager is not set up yet (first scene not run)"}});
    Engine::Debug::Log("page hook: opening " + GamePlayManager::LevelPath(request->chapter, number));
    GameManager::Instance->currentChapter = request->chapter;
    // The chapter and the stored level number are both set before the scene load is requested, so
    // the new scene finds them in place.
    Engine::PlayerPrefs::SetInt(GameManager::LevelKey(request->chapter), number);
    world->LoadScene(GAMEPLAY_SCENE);
    return "true";
}

void PageHook::HoldAt(double seconds) {
    Engine::World* world = Engine::World::CurrentOrNull();
    if (world) Module(*world)->HoldAt(*world, seconds);
}

std::string PageHook::Clock() {
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) return "null";
    const bool held = Module(*world)->Held();
    return JsonText(nlohmann::json{{"held", held}, {"time", world->GameTime()}, {"frames", world->FrameCount()}});
}

std::string PageHook::TakeStepTimes() {
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) return "[]";
    return JsonText(nlohmann::json(Module(*world)->TakeStepTimes()));
}
