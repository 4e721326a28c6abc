#pragma once

namespace Platform {

/// Adds "analytics" to the --dump-state document: the events each
/// stand-in received, in order, with name and parameters.
void RegisterAnalyticsDump();

}  // namespace Platform
