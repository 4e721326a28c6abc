#pragma once

namespace ZendrikSDK {

/// Registers the services SDK's component types with the type registry, so
/// scene data can name them. Safe to call more than once.
void RegisterServicesTypes();

}  // namespace ZendrikSDK
