// A remote-config payload (config file, backend answer or stored values) and
// the typed reads of every value it gives.
#include <cmath>
#include <cstdint>

#include "platform/remoteconfig/RemoteConfigPayload.h"
#include "platform/remoteconfig/RemoteConfigValue.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto values = Platform::RemoteConfigPayload::Parse(FuzzSupport::Text(data, size), "fuzz payload");
    if (!values) return 0;
    for (const auto& [key, text] : *values) {
        const Platform::RemoteConfigValue value(text, Platform::RemoteConfigSource::Remote);
        (void)value.AsBool();
        (void)value.AsLong();
        if (!std::isfinite(value.AsDouble())) __builtin_trap();
    }
    return 0;
}
