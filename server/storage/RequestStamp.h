#pragma once
#include <cstdint>
#include <optional>

#include "server/storage/Storage.h"

namespace GameServer {

/// The storage's change stamp as the caches beside it read it. Within one
/// request (on the thread that handles it, inside a Scope) the storage is
/// asked once, at the first look: the request's cached reads are then as
/// fresh as that moment. Outside a scope every look asks.
class RequestStamp {
public:
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    explicit RequestStamp(Storage& storage) : storage(storage) {}

    /// Empty when the storage has no stamp (then nothing may be kept).
    std::optional<std::uint64_t> Current();

private:
    Storage& storage;
};

}  // namespace GameServer
