#pragma once

namespace Analytics {

/// Registers the analytics components scenes can hold ("InitGA"), and makes
/// the facade, the server event log and the session counters answer the
/// SDK's calls (ZendrikSDK::AnalyticsCalls). Safe to call more than once.
void RegisterAnalyticsTypes();

}  // namespace Analytics
