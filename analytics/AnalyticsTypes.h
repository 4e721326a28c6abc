#pragma once

namespace Analytics {

/// Registers the analytics components scenes can hold ("InitGA").
void RegisterAnalyticsTypes();

}  // namespace Analytics
