/*
 * Draws one synthetic player from a random stream: when they register, a country and a device from
 * weighted tables, the traits of their play, and the registration data. The helpers and Make all
 * take from the same generator in turn, so an equal stream gives an equal player. Adding, dropping
 * or moving a draw therefore changes the values drawn after it, and with them the whole fixture of
 * a given seed.
 */
#include "server/console/seed/SyntheticPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace GameServer {
namespace {

struct Country {
    const char* code;
    const char* language;
    int tier;
    double weight;
};
// The weights are relative shares and add up to 89, not 100, so one can change without rebalancing
// the rest. The draw yields an index, so reordering rows also changes which country a seed gives.
constexpr std::array<Country, 16> COUNTRIES{{
    {"US", "English", 1, 14},
    {"BR", "Portuguese", 2, 10},
    {"IN", "English", 3, 12},
    {"ID", "Indonesian", 3, 8},
    {"VN", "Vietnamese", 3, 6},
    {"PH", "English", 3, 5},
    {"MX", "Spanish", 2, 5},
    {"DE", "German", 1, 4},
    {"GB", "English", 1, 4},
    {"FR", "French", 1, 3},
    {"TR", "Turkish", 2, 4},
    {"RU", "Russian", 2, 4},
    {"TH", "Thai", 2, 3},
    {"JP", "Japanese", 1, 2},
    {"KR", "Korean", 1, 2},
    {"EG", "Arabic", 3, 3},
}};

struct Device {
    const char* model;
    const char* name;
    const char* os;
    int cpus;
    int memoryMb;
    double weight;
};
constexpr std::array<Device, 12> DEVICES{{
    {"samsung SM-A515F", "Galaxy A51", "Android OS 12 / API-31", 8, 3712, 9},
    {"samsung SM-A125F", "Galaxy A12", "Android OS 11 / API-30", 8, 2816, 9},
    {"samsung SM-S911B", "Galaxy S23", "Android OS 14 / API-34", 8, 7424, 3},
    {"Xiaomi Redmi Note 8", "Redmi Note 8", "Android OS 10 / API-29", 8, 3712, 8},
    {"Xiaomi 2201117TG", "Redmi Note 11", "Android OS 13 / API-33", 8, 5632, 7},
    {"OPPO CPH2269", "OPPO A16", "Android OS 11 / API-30", 8, 2816, 5},
    {"vivo V2111", "vivo Y21", "Android OS 11 / API-30", 8, 3712, 5},
    {"motorola moto g(30)", "moto g30", "Android OS 12 / API-31", 8, 3712, 4},
    {"Google Pixel 7", "Pixel 7", "Android OS 14 / API-34", 8, 7680, 2},
    {"HUAWEI MAR-LX1A", "P30 lite", "Android OS 10 / API-29", 8, 3712, 3},
    {"Tecno KG5", "SPARK 7", "Android OS 11 / API-30", 4, 1856, 3},
    {"Web", "Chrome", "Web / Linux x86_64", 8, 8192, 2},
}};

constexpr std::array<const char*, 20> NAMES{"Anna",  "Lucas", "Minh",   "Priya", "Sofia",  "Mateus", "Ayu",
                                            "Jonas", "Emma",  "Omar",   "Yuki",  "Carlos", "Linh",   "Ravi",
                                            "Mia",   "Kemal", "Olivia", "Noah",  "Duc",    "Isabela"};

// Weights are copied in row order, so the index drawn from them is also the index of the row. Any
// row type with a `weight` member works.
template <typename Row, std::size_t N>
const Row& PickRow(SeedRandom& random, const std::array<Row, N>& rows) {
    std::vector<double> weights;
    weights.reserve(N);
    for (const Row& row : rows) weights.push_back(row.weight);
    return rows[random.Weighted(weights)];
}

// A UUID-shaped advertising id; some players limit ad tracking and send zeros.
std::string AdvertisingId(SeedRandom& random) {
    if (random.Chance(0.08)) return "00000000-0000-0000-0000-000000000000";
    const std::string hex = random.Hex(16);
    // The cuts of 8, 4, 4, 4 and 12 use 32 hex digits.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

// Most installs come in the evening of wherever the player is; over a
// world-wide audience that is a broad wave over the UTC day.
std::int64_t SecondOfDay(SeedRandom& random) {
    // Rejection sampling: a second is drawn evenly and kept with a chance equal to the wave at
    // that point; otherwise both draws are repeated.
    for (;;) {
        const double second = random.Uniform() * 86400.0;
        // The wave runs from 0.30 to 1.0. It peaks at 0.6 of the day (second 51840, 14:24 UTC) and
        // is lowest at 0.1 (02:24 UTC), where about three candidates in ten are kept.
        const double wave = 0.65 + 0.35 * std::sin((second / 86400.0 - 0.35) * 6.283185307179586);
        if (random.Uniform() < wave) return static_cast<std::int64_t>(second);
    }
}

}  // namespace

SyntheticPlayer SyntheticPlayer::Make(SeedRandom& random, std::int64_t startSeconds, int days) {
    SyntheticPlayer player;
    // Installs grow a little over the fixture and peak at weekends.
    std::vector<double> dayWeights;
    dayWeights.reserve(static_cast<std::size_t>(days));
    for (int day = 0; day < days; ++day) {
        // Day 0 of the epoch was a Thursday, hence the 4: epoch day 3 gives (3 + 4) % 7 = 0, a
        // Sunday.
        const std::int64_t weekday = ((startSeconds / 86400 + day) % 7 + 4) % 7;  // 0: Sunday
        const double weekend = (weekday == 0 || weekday == 6) ? 1.3 : 1.0;
        // Over 30 days the growth factor climbs from 1.0 to 1.58 on day 29; if that day is at a
        // weekend its weight is about 2.05.
        dayWeights.push_back(weekend * (1.0 + 0.6 * day / std::max(1, days)));
    }
    player.registerDay = static_cast<int>(random.Weighted(dayWeights));
    player.registerAt = startSeconds + std::int64_t{player.registerDay} * 86400 + SecondOfDay(random);

    const Country& country = PickRow(random, COUNTRIES);
    player.countryCode = country.code;
    player.countryTier = country.tier;
    const Device& device = PickRow(random, DEVICES);
    // Few players keep coming back: engagement is skewed towards 0.
    player.engagement = std::pow(random.Uniform(), 4.0);
    // A few devoted players play through far more than anyone else.
    if (random.Chance(0.004)) player.engagement = 1.0;
    player.skill = random.Uniform();
    // The skew is negative, 40 to 800 whole days (-3456000 to -69120000 seconds). Everyone else
    // keeps 0.
    if (random.Chance(0.003)) player.clockSkewSeconds = -random.Between(40, 800) * 86400;

    NewPlayer& registration = player.registration;
    registration.name = random.Chance(0.12)
                            ? std::string(NAMES[random.Below(NAMES.size())]) + std::to_string(random.Between(1, 9999))
                            : "Player " + random.Hex(3);
    registration.advertisingId = AdvertisingId(random);
    registration.deviceId = random.Hex(16);
    // dIdentifier is a draw of its own and does not repeat the registration's device id.
    nlohmann::json facts{{"dModel", device.model},    {"dName", device.name},          {"dIdentifier", random.Hex(8)},
                         {"dOs", device.os},          {"dLanguage", country.language}, {"dCpuCount", device.cpus},
                         {"dMemory", device.memoryMb}};
    registration.deviceJson = facts.dump();
    // A secret nobody holds (the fixture's players never log in), made unique by the seed's writer.
    registration.secretHash = random.Hex(16);
    registration.createdAt = player.registerAt;
    return player;
}

}  // namespace GameServer
