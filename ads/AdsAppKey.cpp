/*
 * Returns the key chosen at compile time as a new string.
 */
#include "ads/AdsAppKey.h"

#ifndef GAME_ADS_APP_KEY
#define GAME_ADS_APP_KEY "000000000000000000000000000000000000000000000000"
#endif

std::string AdsAppKey() { return GAME_ADS_APP_KEY; }
