// The page hook's C entry points, exported to the page (page-hook.js wraps
// them). Text goes in through one fixed buffer the page writes into, and
// comes back as a pointer and a length that stay valid until the next call.
#include <emscripten.h>

#include <cstddef>
#include <string>

#include "app/web/PageHook.h"

namespace {
constexpr std::size_t INPUT_BYTES = 1024;
char input[INPUT_BYTES + 1];
std::string answer;

const char* Answer(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

std::string Input(int length) {
    if (length < 0) length = 0;
    if (static_cast<std::size_t>(length) > INPUT_BYTES) length = static_cast<int>(INPUT_BYTES);
    return std::string(input, static_cast<std::size_t>(length));
}
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* game_hook_input() { return input; }
EMSCRIPTEN_KEEPALIVE int game_hook_input_capacity() { return static_cast<int>(INPUT_BYTES); }
EMSCRIPTEN_KEEPALIVE int game_hook_answer_length() { return static_cast<int>(answer.size()); }

EMSCRIPTEN_KEEPALIVE const char* game_hook_state() { return Answer(PageHook::State()); }
EMSCRIPTEN_KEEPALIVE const char* game_hook_gestures(int attempt) { return Answer(PageHook::Gestures(attempt)); }
EMSCRIPTEN_KEEPALIVE const char* game_hook_element(int nameLength) {
    return Answer(PageHook::ElementCentre(Input(nameLength)));
}
EMSCRIPTEN_KEEPALIVE const char* game_hook_open_level(int chapterLength, int number) {
    return Answer(PageHook::OpenLevel(Input(chapterLength), number));
}
EMSCRIPTEN_KEEPALIVE void game_hook_hold_at(double seconds) { PageHook::HoldAt(seconds); }
EMSCRIPTEN_KEEPALIVE const char* game_hook_clock() { return Answer(PageHook::Clock()); }
EMSCRIPTEN_KEEPALIVE const char* game_hook_step_times() { return Answer(PageHook::TakeStepTimes()); }

}  // extern "C"
