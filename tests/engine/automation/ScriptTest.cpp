/*
 * Checks that input scripts written as text become commands with absolute times, and that a runner
 * plays those commands into a World's input. The parsing tests need no World and read only the
 * returned commands or the error text. The runner tests create the World first and call Feed
 * before Step in each frame, so input is in place before the frame that uses it. Problems come
 * back as a false result plus a message that names the script line.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/automation/Script.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/core/World.h"

using namespace Engine;

// Waits and comments leave no command behind, so nine commands remain. A wait moves the clock for
// what follows it: the tap gets 1.5, and everything after the second wait gets 1.5 + 0.5 = 2.0,
// which is also the duration.
TEST(ScriptTest, ParsesCommandsAtTheTimeOfTheirWaits) {
    std::string error;
    auto s = Script::Parse(
        "# start\nwait 1.5\ntap 10 20\nwait 0.5  # more\ndown 1 2\nmove 3 4\nup\n"
        "click btnNext\nclick dropTest:3\ntype levelTest hello world\nkey escape\nlink x://y\n",
        error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->commands.size(), 9u);
    EXPECT_DOUBLE_EQ(s->commands[0].at, 1.5);
    EXPECT_EQ(s->commands[0].kind, ScriptCommand::Kind::Tap);
    EXPECT_FLOAT_EQ(s->commands[0].y, 20);
    EXPECT_DOUBLE_EQ(s->commands[1].at, 2.0);
    EXPECT_EQ(s->commands[5].target, "dropTest");
    EXPECT_EQ(s->commands[5].option, 3);
    EXPECT_EQ(s->commands[6].text, "hello world");
    EXPECT_EQ(s->commands[8].target, "x://y");
    EXPECT_DOUBLE_EQ(s->duration, 2.0);
}

TEST(ScriptTest, BadLinesNameTheLine) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"wait 1\njump 3 4\n", "script line 2: unknown command \"jump\""},
        {"tap 10\n", "script line 1: tap needs X Y"},
        {"tap 10 abc\n", "script line 1: tap needs X Y"},
        {"wait -1\n", "script line 1: wait needs"},
        {"wait nan\n", "script line 1: wait needs"},
        {"\n\nup 3\n", "script line 3: up takes no arguments"},
        {"click\n", "script line 1: click needs one element name"},
        {"click drop:x\n", "script line 1: click NAME:INDEX"},
        {"tap 1e308 1e308\n", "script line 1: tap needs X Y inside the 720x1280 frame"},
        {"tap -1 5\n", "script line 1: tap needs X Y inside"},
        {"down 720.5 0\n", "script line 1: down needs X Y inside"},
        {"wait 1\nmove 0 1281\n", "script line 2: move needs X Y inside"},
        {"wait 86400\nwait 0.5\n", "script line 2: the waits add up to more than 86400 seconds"},
        {"wait 1e308\n", "script line 1: the waits add up"},
        {"click drop:3222222222222222222222222222222222222222222222\n", "script line 1: click NAME:INDEX"},
        {"click drop:100001\n", "script line 1: click NAME:INDEX"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Script::Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// Frames last 1/60 s, so the first five end before 0.1 s. The tap gives one press and one release,
// and the down/up pair gives the second of each.
TEST(ScriptTest, RunnerFeedsInputFrameByFrame) {
    World world;
    std::string error;
    auto s = Script::Parse("wait 0.1\ntap 100 200\ndown 5 5\nmove 6 6\nup\n", error);
    ASSERT_TRUE(s);
    ScriptRunner runner(*s);
    int downs = 0, ups = 0;
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(runner.Feed(world, error)) << error;
        world.Step();
        downs += world.Input().PointerDown();
        ups += world.Input().PointerUp();
        if (i < 5) {
            EXPECT_FALSE(world.Input().PointerDown()) << "nothing before 0.1 s";
        }
    }
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
    EXPECT_TRUE(runner.Finished());
}

// Parsing accepts any element name; the lookup happens when the command is fed, which here is at
// once because no wait precedes it.
TEST(ScriptTest, ClickOnAMissingElementFails) {
    World world;
    std::string error;
    ScriptRunner runner(*Script::Parse("click nothingHere\n", error));
    EXPECT_FALSE(runner.Feed(world, error));
    EXPECT_NE(error.find("script line 1: no shown UI element named \"nothingHere\""), std::string::npos);
}

TEST(ScriptTest, AFolderIsNotAScript) {
    std::string error;
    EXPECT_FALSE(Script::Load(std::filesystem::temp_directory_path().string(), error));
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    // The limits are inclusive: both frame corners and a total of exactly 86400 seconds pass.
    std::string edges;
    EXPECT_TRUE(Script::Parse("tap 0 0\ntap 720 1280\nwait 86400\n", edges)) << edges;
}
