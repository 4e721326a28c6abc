// The SDK's start-up and registration talk to the analytics layer above it;
// these tests play them with the real facade and server event log installed,
// as the game does.
#include <gtest/gtest.h>

#include "analytics/AnalyticsTypes.h"

namespace {

class AnalyticsLayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Analytics::RegisterAnalyticsTypes(); }
};

[[maybe_unused]] const ::testing::Environment* const ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new AnalyticsLayerEnvironment);

}  // namespace
