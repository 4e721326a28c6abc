/*
 * Tests the command-line parser at the edges of its number options. Refused values must give no
 * options and exit code 2, while values right on a bound must be accepted and arrive exactly. Both
 * tests go through ParseArgs, which lays out its arguments as main would receive them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace {

// The arguments are taken by value because argv points into these strings, which must stay in
// place until Parse returns. "app" goes first, in the program name's slot.
std::optional<AppOptions> ParseArgs(std::vector<std::string> args, int& exitCode) {
    args.insert(args.begin(), "app");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // Callers reuse one variable for several parses, so an old code must not linger.
    exitCode = 0;
    return AppOptions::Parse(static_cast<int>(argv.size()), argv.data(), exitCode);
}

TEST(AppOptionsTest, NonFiniteOrOutOfRangeTimesAndValuesExitWithTwo) {
    // Several rows sit just past a bound: 0.0009 is under the smallest step of 0.001, and 86400.5
    // is over the day of 86400 seconds. 1e39 fits a double but not a float, whose largest value is
    // about 3.4e38. "5s" and "3x" start as numbers but have text left over.
    const std::vector<std::vector<std::string>> cases = {
        {"--seconds", "nan"},
        {"--seconds", "inf"},
        {"--seconds", "86400.5"},
        {"--seconds", "-1"},
        {"--seconds", "5s"},
        {"--fixed-dt", "nan"},
        {"--fixed-dt", "0"},
        {"--fixed-dt", "0.0009"},
        {"--fixed-dt", "1.5"},
        {"--screenshot-at", "nan", "a.png"},
        {"--screenshot-at", "-2", "a.png"},
        {"--screenshot-at", "1e9", "a.png"},
        {"--screenshot-at", "3x", "a.png"},
        {"--set-float", "k=nan"},
        {"--set-float", "k=-inf"},
        {"--set-float", "k=1e39"},
        {"--simulate-background", "nan"},
        {"--simulate-background", "-0.5"},
        {"--simulate-background", "86401"},
        {"--simulate-background", "4s"},
        {"--autoplay", "--to", "-3"},
        {"--autoplay", "--to", "0"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        int exitCode = 0;
        EXPECT_FALSE(ParseArgs(args, exitCode)) << line;
        EXPECT_EQ(exitCode, 2) << line;
    }
}

TEST(AppOptionsTest, TimesAtTheirBoundsAreAccepted) {
    int exitCode = 0;
    const auto o = ParseArgs(
        {"--seconds", "86400", "--fixed-dt", "0.001", "--screenshot-at", "0", "a.png", "--set-float", "k=-2.5e3"},
        exitCode);
    ASSERT_TRUE(o) << exitCode;
    EXPECT_EQ(o->seconds, 86400.0);
    // Zero is a valid time for this option, so a negative value stands for "not given".
    EXPECT_LT(o->simulateBackground, 0.0) << "no background unless asked for";
    EXPECT_EQ(o->fixedDt, 0.001);
    ASSERT_EQ(o->screenshotsAt.size(), 1u);
    // -2.5e3 is -2500, which a float holds exactly, so plain equality works.
    EXPECT_EQ(o->setFloats.at(0).second, -2500.0f);
    const auto stepOfOne = ParseArgs({"--fixed-dt", "1", "--seconds", "0"}, exitCode);
    ASSERT_TRUE(stepOfOne);
    EXPECT_EQ(stepOfOne->fixedDt, 1.0);
    for (const char* at : {"0", "86400", "12.5"}) {
        const auto background = ParseArgs({"--simulate-background", at}, exitCode);
        ASSERT_TRUE(background) << at;
        EXPECT_EQ(background->simulateBackground, std::stod(at));
    }
}

}  // namespace
