#include "analytics/AnalyticsTypes.h"

#include "analytics/InitGA.h"
#include "engine/data/TypeRegistry.h"

namespace Analytics {

void RegisterAnalyticsTypes() { Engine::TypeRegistry::Register<InitGA>("InitGA"); }

}  // namespace Analytics
