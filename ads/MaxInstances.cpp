/*
 * Supplies this adapter's name and logs the outcome of each code check.
 */
#include "ads/MaxInstances.h"

#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

std::string MaxInstances::GetSource() { return SOURCE; }

bool MaxInstances::ValidateNetwork(std::string sourceCode) {
    // Passes a copy instead of moving, because the log line below still needs the text as it was
    // given.
    const bool valid = ToLower(sourceCode) == SOURCE;
    Engine::Debug::Log(" ValidateNetwork " + sourceCode + " " + (valid ? "True" : "False"));
    return valid;
}

void MaxInstances::RegisterType() { Engine::TypeRegistry::Register<MaxInstances>("MaxInstances").Base<BaseAds>(); }
