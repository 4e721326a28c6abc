#pragma once
#include <string>

namespace Analytics {

/// Enumerations of the server event log. Records carry their values by name.
enum class AdType { videorewarded = 0, inter = 1, banner = 2, native = 3 };

enum class AdRequestType {
    request = 0,
    load = 1,
    loadsuccess = 2,
    loadfail = 3,
    show = 4,
    canreachreward = 5,
    impression = 6,
    clickad = 7,
};

enum class GAMEPLAY_STATE { WIN = 0, LOSE = 1, REPLAY = 2, PASS_FIRSTTIME = 3, START_LEVEL = 4 };

/// The value's name; a value without one is written as its decimal text.
std::string NameOf(AdType value);
std::string NameOf(AdRequestType value);
std::string NameOf(GAMEPLAY_STATE value);

}  // namespace Analytics
