/*
 * Keeps the first stamp read inside a scope in thread-local state, so later reads through the same
 * RequestStamp on that thread reuse it.
 */
#include "server/storage/RequestStamp.h"

namespace GameServer {
namespace {

struct StampScopeState {
    int depth = 0;
    const RequestStamp* owner = nullptr;  ///< whose stamp this request has read
    std::optional<std::uint64_t> stamp;
};
thread_local StampScopeState requestStampScope;

}  // namespace

RequestStamp::Scope::Scope() { ++requestStampScope.depth; }

RequestStamp::Scope::~Scope() {
    // Nested scopes share the stamp; it is dropped when the outermost one ends.
    if (--requestStampScope.depth == 0) requestStampScope.owner = nullptr;
}

std::optional<std::uint64_t> RequestStamp::Current() {
    auto& scope = requestStampScope;
    if (scope.depth > 0 && scope.owner == this) return scope.stamp;
    auto stamp = storage.ChangeStamp();
    if (scope.depth > 0) {
        scope.owner = this;
        scope.stamp = stamp;
    }
    return stamp;
}

}  // namespace GameServer
