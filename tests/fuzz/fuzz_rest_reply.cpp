// A backend reply body on its way to the developer log: the secret check,
// the depth-checked parse, the redaction walk and the cut.
#include <cstdint>
#include <string>

#include "services/network/RestClient.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(FuzzSupport::Text(data, size));
    const std::string shown = ZendrikSDK::Network::RestClient::BodyForLog(body);
    // A log line stays a few KB whatever came in.
    if (shown.size() > 4096 + 64) __builtin_trap();
    return 0;
}
