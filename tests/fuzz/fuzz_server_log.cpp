// A server event-log channel file as read back at start-up ("ADgol.gol",
// "GDgol.gol"): the record-list parse, which keeps the longest whole prefix of
// a damaged file, and the join that writes it again.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "analytics/serverlog/RecordList.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(FuzzSupport::Text(data, size));
    const Analytics::RecordList::Parsed parsed = Analytics::RecordList::Parse(text);
    // Every kept record is one JSON object: the uploader sends them as they stand.
    for (const std::string& record : parsed.records) {
        const auto value = nlohmann::json::parse(record, nullptr, false);
        if (value.is_discarded() || !value.is_object()) __builtin_trap();
    }
    // What is written back reads as a whole file holding the same records.
    const std::string written =
        Analytics::RecordList::Join(parsed.records, [](const std::string& r) -> const std::string& { return r; });
    const Analytics::RecordList::Parsed again = Analytics::RecordList::Parse(written);
    if (!again.whole || again.records != parsed.records) __builtin_trap();
    return 0;
}
