/*
 * Checks how autoplay requests are read from the command line: which chapter and level range
 * result, which defaults fill the gaps, and which combinations are refused with exit code 2.
 * ParseArgs hands back options and exit code together, so the tests can look at both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace {
// `options` is empty when parsing was refused; `exitCode` then says how the app should end.
struct Parsed {
    std::optional<AppOptions> options;
    int exitCode = 0;
};

Parsed ParseArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "app");
    // The pointers refer to the strings in `args`, which must not change or go away until Parse
    // returns.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    p.options = AppOptions::Parse(static_cast<int>(argv.size()), argv.data(), p.exitCode);
    return p;
}
}  // namespace

TEST(AutoplayOptionsTest, ValidRequestsGetTheChaptersDefaults) {
    // Left out, the chapter is Max, --from is 1 and --to is the chapter's last level. Cheating
    // ends at 50, so --from 50 alone gives the single level 50 to 50.
    const struct {
        std::vector<std::string> args;
        Chapter chapter;
        int from, to;
    } cases[] = {
        {{"--autoplay"}, Chapter::Max, 1, 600},
        {{"--autoplay", "--chapter", "Around"}, Chapter::Around, 1, 20},
        {{"--autoplay", "--chapter", "Cheating", "--from", "50"}, Chapter::Cheating, 50, 50},
        {{"--autoplay", "--chapter", "Human", "--from", "3", "--to", "7"}, Chapter::Human, 3, 7},
        {{"--autoplay", "--chapter", "Circle", "--to", "25"}, Chapter::Circle, 1, 25},
    };
    for (const auto& c : cases) {
        const Parsed p = ParseArgs(c.args);
        // Stops the test before the lines below would dereference an empty optional.
        ASSERT_TRUE(p.options && p.options->autoplay) << c.args.size();
        EXPECT_EQ(p.options->autoplay->chapter, c.chapter);
        EXPECT_EQ(p.options->autoplay->from, c.from);
        EXPECT_EQ(p.options->autoplay->to, c.to);
    }
    const Parsed sheet = ParseArgs({"--autoplay", "--contact-sheet", "/tmp/x"});
    ASSERT_TRUE(sheet.options && sheet.options->autoplay);
    EXPECT_EQ(sheet.options->autoplay->contactSheet, "/tmp/x");
    // Without --autoplay the options parse, but hold no request.
    const Parsed plain = ParseArgs({"--headless"});
    ASSERT_TRUE(plain.options);
    EXPECT_FALSE(plain.options->autoplay);
}

TEST(AutoplayOptionsTest, BadRequestsExitWithTwo) {
    // 601 and 21 lie one past the ends of Max (600) and Around (20). 9 to 8 is refused although
    // both levels exist, because the range runs backwards.
    const std::vector<std::vector<std::string>> cases = {
        {"--autoplay", "--chapter", "Nope"},
        {"--autoplay", "--chapter", "max"},  // names are exact
        {"--autoplay", "--from", "0"},
        {"--autoplay", "--from", "-3"},
        {"--autoplay", "--to", "601"},
        {"--autoplay", "--chapter", "Around", "--to", "21"},
        {"--autoplay", "--from", "9", "--to", "8"},
        {"--autoplay", "--chapter", "Human", "--from", "26"},  // past the end even with the default --to
        {"--from", "3"},                                       // autoplay options alone
        {"--contact-sheet", "/tmp/x"},
    };
    for (const auto& args : cases) {
        // Joins the arguments so that a failure names the command line at fault.
        std::string line;
        for (const auto& a : args) line += a + " ";
        const Parsed p = ParseArgs(args);
        EXPECT_FALSE(p.options) << line;
        EXPECT_EQ(p.exitCode, 2) << line;
    }
}
