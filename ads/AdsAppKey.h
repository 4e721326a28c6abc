#pragma once
#include <string>

/// The ad-mediation app key, a build setting (CMake cache variable
/// GAME_ADS_APP_KEY, passed as a compile definition). A build that does not
/// set it gets an all-zero placeholder, which the mediation SDK warns about.
std::string AdsAppKey();
