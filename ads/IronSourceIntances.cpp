/*
 * Identifies itself as "ironsource" and matches that code in any letter case; loading and showing
 * stay BaseAds' empty steps.
 */
#include "ads/IronSourceIntances.h"

#include "engine/data/TypeRegistry.h"

std::string IronSourceIntances::GetSource() { return SOURCE; }

bool IronSourceIntances::ValidateNetwork(std::string sourceCode) { return ToLower(std::move(sourceCode)) == SOURCE; }

void IronSourceIntances::RegisterType() {
    Engine::TypeRegistry::Register<IronSourceIntances>("IronSourceIntances").Base<BaseAds>();
}
