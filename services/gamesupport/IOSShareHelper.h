#pragma once

namespace ZendrikSDK::GameSupport {

/// Sharing on iOS: nothing is offered there yet.
class IOSShareHelper {};

}  // namespace ZendrikSDK::GameSupport
