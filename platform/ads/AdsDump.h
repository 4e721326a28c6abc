#pragma once

namespace Platform {

/// Adds "ads" to the --dump-state document: the mediation calls in order
/// (name, ad type, placement), the callbacks delivered (name, arguments,
/// thread) and what is loaded and on screen.
void RegisterAdsDump();

}  // namespace Platform
