/*
 * Compares source codes without regard to letter case, so "MoPub" matches; the remaining behaviour
 * is inherited from BaseAds.
 */
#include "ads/MopubInstances.h"

#include "engine/data/TypeRegistry.h"

std::string MopubInstances::GetSource() { return SOURCE; }

bool MopubInstances::ValidateNetwork(std::string sourceCode) { return ToLower(std::move(sourceCode)) == SOURCE; }

void MopubInstances::RegisterType() {
    Engine::TypeRegistry::Register<MopubInstances>("MopubInstances").Base<BaseAds>();
}
