// An automation script (--script FILE).
#include <cstdint>
#include <string>

#include "engine/automation/Script.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto script = Engine::Script::Parse(FuzzSupport::Text(data, size), error);
    // Written as a negated range, so a NaN duration, which fails both comparisons, traps too, not
    // just one outside 0 to MAX_SECONDS.
    if (script && !(script->duration >= 0 && script->duration <= Engine::Script::MAX_SECONDS)) __builtin_trap();
    return 0;
}
