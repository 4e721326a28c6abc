#pragma once

namespace ZendrikSDK::Samples {

/// Registers the sample components with the type registry, so the sample
/// scenes can name them. Safe to call more than once.
void RegisterSampleTypes();

}  // namespace ZendrikSDK::Samples
