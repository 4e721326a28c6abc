// Static and instance calls of every result kind through the JNI bridge, the
// texts that cross it, and each way a call fails: the zero value, a log
// line, nothing pending, never a crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/androidvm/JniBridgeFixture.h"

namespace {

using Engine::JavaRef;
using Engine::JavaType;
using Engine::JavaValue;

// Drives the fixture's bridge against one Java test class and compares what comes back with typed
// C++ values. Each test gets its handles from FindClass or from calls that return objects, then
// calls methods by name with a result type and arguments, from which the bridge looks up the Java
// signature. A void call answers nothing, so its effect is read from the record the Java side
// keeps. Failing calls are judged by their zero value, their log line and the absence of a pending
// exception, and the base fixture checks the VM's own output after each test.
constexpr const char* KINDS = "com.corvane.testvm.Kinds";

class JniCallsTest : public AndroidVmTest::JniBridgeFixture {};

// Results are compared as variants, so both the kind and the value must match: a 32-bit 0 would
// not equal a 64-bit 0. The expected value therefore also proves that the bridge answered in the
// requested type.
TEST_F(JniCallsTest, StaticCallsOfEveryKindAnswerTyped) {
    const JavaRef kinds = bridge.FindClass(KINDS);
    ASSERT_FALSE(kinds.IsNull());
    struct Case {
        const char* method;
        JavaType returns;
        std::vector<JavaValue> args;
        JavaValue expected;
    };
    // The long row passes 2^40 and expects 2^40 + 1, which no 32-bit path could carry. An empty
    // text and a null text are separate rows because they must stay distinct: echo of "" gives an
    // empty string, nullText gives null.
    const Case cases[] = {
        {"not", JavaType::Boolean, {false}, true},
        {"twice", JavaType::Int, {std::int32_t{-21}}, std::int32_t{-42}},
        {"plusOne", JavaType::Long, {std::int64_t{1} << 40}, (std::int64_t{1} << 40) + 1},
        {"half", JavaType::Double, {3.0}, 1.5},
        {"echo", JavaType::String, {std::string("a b")}, std::string("a b")},
        {"echo", JavaType::String, {std::string()}, std::string()},
        {"nullText", JavaType::String, {}, nullptr},
        {"nullObject", JavaType::Object, {}, nullptr},
        {"same", JavaType::Object, {nullptr}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(bridge.CallStatic(kinds, c.method, c.returns, c.args), c.expected);
    }
    // One call mixes a text, an int, a long, a double, a boolean and a null, so the recorded line
    // also shows that each argument arrives in its own place and width.
    bridge.CallStatic(kinds, "note", JavaType::Void,
                      {std::string("t"), std::int32_t{7}, std::int64_t{-8}, 0.5, true, nullptr});
    EXPECT_EQ(AndroidVmTest::TestJavaVm::TakeRecord(), std::vector<std::string>{"note t 7 -8 0.5 true null"});
}

// All expected values follow from the object made with 6: its square is 36, its third 2.0, and the
// object from next has base 7. An answer from some other instance would not fit them.
TEST_F(JniCallsTest, InstanceCallsOfEveryKindAndObjectsGoingBothWays) {
    const JavaRef kinds = bridge.FindClass(KINDS);
    const JavaRef made = bridge.CallStaticObject(kinds, "make", {std::int32_t{6}});
    ASSERT_FALSE(made.IsNull());
    EXPECT_EQ(made.className, KINDS);
    EXPECT_EQ(bridge.Call(made, "positive", JavaType::Boolean, {}), JavaValue{true});
    EXPECT_EQ(bridge.Call(made, "base", JavaType::Int, {}), JavaValue{std::int32_t{6}});
    EXPECT_EQ(bridge.Call(made, "square", JavaType::Long, {}), JavaValue{std::int64_t{36}});
    EXPECT_EQ(bridge.Call(made, "third", JavaType::Double, {}), JavaValue{2.0});
    EXPECT_EQ(bridge.CallString(made, "text"), "base 6");
    bridge.Call(made, "remember", JavaType::Void, {std::string("x")});
    EXPECT_EQ(AndroidVmTest::TestJavaVm::TakeRecord(), std::vector<std::string>{"remember 6 x"});

    const JavaValue next = bridge.Call(made, "next", JavaType::Object, {});
    // A fatal check, because std::get on the next line throws when the variant holds anything but
    // an object handle.
    ASSERT_TRUE(std::holds_alternative<JavaRef>(next));
    EXPECT_EQ(bridge.Call(std::get<JavaRef>(next), "base", JavaType::Int, {}), JavaValue{std::int32_t{7}});
    // An object handed to Java and back is the same handle.
    EXPECT_EQ(bridge.CallStatic(kinds, "same", JavaType::Object, {made}), JavaValue{made});
}

TEST_F(JniCallsTest, TextsKeepEveryCharacter) {
    const JavaRef kinds = bridge.FindClass(KINDS);
    struct Case {
        std::string text;
        std::string measured;  // UTF-16 units / code points as Java counts them
    };
    // The counts differ wherever bytes, UTF-16 units and code points differ. The emoji text has
    // six bytes: the emoji takes two units, the space and x one each, giving 4 units and 3 code
    // points. The NUL text needs its explicit length of 3, since a plain literal would end at the
    // NUL. The malformed literal is split in two because the e of "end" would otherwise be read as
    // a further hex digit of the escape.
    const Case cases[] = {
        {"plain", "5/5"},
        {"h\xC3\xA9", "2/2"},
        {"\xF0\x9F\x98\x80 x", "4/3"},    // outside the basic plane: a surrogate pair
        {std::string("a\0b", 3), "3/3"},  // NUL, which modified UTF-8 would mangle
        {"bad\xFF"
         "end",
         "7/7"},  // a malformed byte becomes U+FFFD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        EXPECT_EQ(bridge.CallStaticString(kinds, "measure", {c.text}), c.measured);
        const auto echoed = bridge.CallStaticString(kinds, "echo", {c.text});
        // The malformed text cannot come back unchanged, as its bad byte is replaced on the way.
        // Its echo is checked after the loop, against the three UTF-8 bytes of U+FFFD.
        if (c.text.find('\xFF') == std::string::npos) {
            EXPECT_EQ(echoed, c.text);
        }
    }
    EXPECT_EQ(bridge.CallStaticString(kinds, "echo", {std::string("bad\xFF")}), "bad\xEF\xBF\xBD");
}

TEST_F(JniCallsTest, EveryFailureAnswersTheZeroValueWithALogLine) {
    const JavaRef kinds = bridge.FindClass(KINDS);
    const JavaRef made = bridge.CallStaticObject(kinds, "make", {std::int32_t{1}});
    // The call is stored as a function so that it runs inside the loop, after the log has been
    // cleared, and not while the table is being built.
    struct Case {
        const char* what;
        std::function<JavaValue()> call;
        JavaValue zero;
        const char* logged;
    };
    // The zero value follows the requested result type, not the Java method's own: twice asked for
    // as a long finds no method (I)J and answers a 64-bit 0. The logged signatures show how the
    // lookup works: argument kinds and result type together must match, so a text given to twice
    // looks for (Ljava/lang/String;)I.
    const Case cases[] = {
        {"a Java exception", [&] { return bridge.CallStatic(kinds, "boom", JavaType::Int, {}); }, std::int32_t{0},
         "com.corvane.testvm.Kinds.boom threw java.lang.IllegalStateException: boom; answers 0"},
        {"a missing method", [&] { return bridge.CallStatic(kinds, "absent", JavaType::Boolean, {}); }, false,
         "no static method com.corvane.testvm.Kinds.absent()Z"},
        {"arguments that fit no method",
         [&] { return bridge.CallStatic(kinds, "twice", JavaType::Int, {std::string("2")}); }, std::int32_t{0},
         "no static method com.corvane.testvm.Kinds.twice(Ljava/lang/String;)I"},
        {"a result of another kind",
         [&] { return bridge.CallStatic(kinds, "twice", JavaType::Long, {std::int32_t{2}}); }, std::int64_t{0},
         "Kinds.twice(I)J"},
        {"an instance method called static", [&] { return bridge.CallStatic(kinds, "base", JavaType::Int, {}); },
         std::int32_t{0}, "no static method com.corvane.testvm.Kinds.base()I"},
        {"a static method on an object", [&] { return bridge.Call(made, "twice", JavaType::Int, {std::int32_t{1}}); },
         std::int32_t{0}, "no method com.corvane.testvm.Kinds.twice(I)I"},
        {"a class handle as an object", [&] { return bridge.Call(kinds, "base", JavaType::Int, {}); }, std::int32_t{0},
         "an instance call needs an object"},
        {"a null target", [&] { return bridge.CallStatic(JavaRef{}, "twice", JavaType::Double, {}); }, 0.0,
         "twice called on null"},
        {"a handle another bridge made",
         [&] {
             // The class name is a real one, so only the unknown handle number can be the reason
             // for the refusal.
             return bridge.CallStatic(JavaRef{12345, KINDS}, "echo", JavaType::String, {std::string()});
         },
         nullptr, "called on a handle this bridge did not make"},
        {"an argument another bridge made",
         [&] {
             return bridge.CallStatic(kinds, "same", JavaType::Object, {JavaRef{777, KINDS}});
         },
         nullptr, "argument 0 is a handle this bridge did not make"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a line logged by an earlier case could satisfy the check of this one.
        log.Clear();
        EXPECT_EQ(c.call(), c.zero);
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, c.logged));
        EXPECT_FALSE(env->ExceptionCheck());
    }
    // The bridge works on after each of them.
    EXPECT_EQ(bridge.CallStaticInt(kinds, "twice", {std::int32_t{4}}), 8);
}

TEST_F(JniCallsTest, AMissingClassIsANullHandleAndItsCallsAnswerZero) {
    log.Clear();
    const JavaRef missing = bridge.FindClass("com.corvane.testvm.Missing");
    EXPECT_TRUE(missing.IsNull());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning,
                             "class com.corvane.testvm.Missing not found (java.lang.ClassNotFoundException"));
    // A failed lookup can be used without a null check: the call on the null handle answers false.
    EXPECT_FALSE(bridge.CallStaticBool(missing, "anything"));
    // A slashed name is not a binary name; a nested one keeps its '$'.
    EXPECT_TRUE(bridge.FindClass("com/corvane/testvm/Kinds").IsNull());
    EXPECT_FALSE(bridge.FindClass("com.zendrik.core.ZendrikIdentifier$IdentifierListener").IsNull());
    EXPECT_FALSE(env->ExceptionCheck());
}

// Equal handles let callers keep a class or compare two lookups. The activity follows the same
// rule, and its handle carries the name of its actual class.
TEST_F(JniCallsTest, AClassIsOneHandleHoweverOftenItIsFound) {
    const JavaRef first = bridge.FindClass(KINDS);
    EXPECT_EQ(bridge.FindClass(KINDS), first);
    EXPECT_EQ(first.className, KINDS);
    const JavaRef activity = bridge.CurrentActivity();
    EXPECT_EQ(activity.className, "org.libsdl.app.SDLActivity");
    EXPECT_EQ(bridge.CurrentActivity(), activity);
}

}  // namespace
