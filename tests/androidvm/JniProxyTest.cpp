// Callback proxies: a Java interface implemented by a C++ handler through
// the shipped NativeInvocationHandler, its values boxed both ways, on the
// thread that calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "services/core/ZendrikIdentifierPluginCallback.h"
#include "tests/androidvm/JniBridgeFixture.h"

namespace {

using AndroidVmTest::TestJavaVm;
using Engine::JavaRef;
using Engine::JavaType;
using Engine::JavaValue;

// Passes C++ handlers to Java as interface implementations and checks what crosses in each
// direction. CreateProxy takes an interface name and a handler; Java then calls the proxy, the
// handler gets the method name and unboxed arguments, and its answer is converted to the method's
// return type. The handlers note what they receive in local variables captured by reference, while
// the Java side records what it got back, so both ends can be compared. Those locals must outlive
// every call Java makes on the proxy.
constexpr const char* DEVICE_ID = "dev-42-\xC3\xA9\xF0\x9F\x98\x80";

class JniProxyTest : public AndroidVmTest::JniBridgeFixture {
protected:
    JavaRef Identifier() {
        return bridge.CallStaticObject(bridge.FindClass("com.zendrik.core.ZendrikIdentifier"), "getInstance");
    }
};

// The received lists are read right after the call, so the listener has to run inside getDeviceId,
// on the calling thread. The id holds a two-byte and a four-byte UTF-8 character, which must both
// arrive intact.
TEST_F(JniProxyTest, TheIdentifierListenerHandsTheIdToTheActionOnTheMainThread) {
    ASSERT_TRUE(bridge.ProxiesAvailable());
    std::vector<std::string> received;
    std::vector<std::thread::id> threads;
    ZendrikSDK::Core::ZendrikIdentifierPluginCallback callback([&](std::string id) {
        received.push_back(id);
        threads.push_back(std::this_thread::get_id());
    });
    const JavaRef listener = callback.CreateProxy();
    ASSERT_FALSE(listener.IsNull());
    EXPECT_EQ(listener.className, "com.zendrik.core.ZendrikIdentifier$IdentifierListener");

    bridge.Call(Identifier(), "getDeviceId", JavaType::Void, {listener});
    EXPECT_EQ(received, std::vector<std::string>{DEVICE_ID});
    EXPECT_EQ(threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(JniProxyTest, ACallbackOnAJavaThreadRunsThereAndMayCallTheBridge) {
    std::vector<std::string> seen;
    std::thread::id handlerThread;
    const JavaRef listener =
        bridge.CreateProxy("com.zendrik.core.ZendrikIdentifier$IdentifierListener",
                           [&](const std::string& method, const std::vector<JavaValue>& args) -> JavaValue {
                               // The handler runs on the Java thread and writes the test's locals
                               // without a lock. The test reads them as soon as
                               // getDeviceIdOnThread returns, which relies on that thread having
                               // finished with the handler by then.
                               handlerThread = std::this_thread::get_id();
                               seen.push_back(method + " " + Engine::JavaValueText(args.at(0)));
                               // A bridge call from inside the callback, on the Java-started thread.
                               const auto clock = bridge.FindClass("android.os.SystemClock");
                               seen.push_back(std::to_string(bridge.CallStaticLong(clock, "elapsedRealtime")));
                               return nullptr;
                           });
    bridge.Call(Identifier(), "getDeviceIdOnThread", JavaType::Void, {listener, std::string("plugin worker")});
    EXPECT_EQ(seen, (std::vector<std::string>{"onDeviceIdSuccess \"" + std::string(DEVICE_ID) + "\"", "86399999"}));
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    const auto recorded = TestJavaVm::TakeRecord();
    // The thread name given to Java turns up in the clock's own record, which proves that the
    // nested bridge call ran on that thread and was not handed to the main one. The line is
    // searched for, so other entries in the record do not matter.
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "SystemClock.elapsedRealtime() on plugin worker"),
              recorded.end());
}

TEST_F(JniProxyTest, AnswersOfEveryKindGoBackBoxedAndArgumentsArriveUnboxed) {
    std::vector<std::string> calls;
    // Each answer is computed from the argument, so a value lost on either leg shows. For wide,
    // 2^40 arrives as 1099511627776 and goes back doubled as 2199023255552; for number, 41 arrives
    // and 42 goes back. The handler for same returns its argument, and Java must see the identical
    // object.
    const JavaRef answers = bridge.CreateProxy(
        "com.corvane.testvm.Answers", [&](const std::string& method, const std::vector<JavaValue>& args) -> JavaValue {
            calls.push_back(method + (args.empty() ? "" : " " + Engine::JavaValueText(args[0])));
            if (method == "flag") return !std::get<bool>(args.at(0));
            if (method == "number") return std::get<std::int32_t>(args.at(0)) + 1;
            if (method == "wide") return std::get<std::int64_t>(args.at(0)) * 2;
            if (method == "real") return std::get<double>(args.at(0)) * 4;
            if (method == "text") return std::get<std::string>(args.at(0)) + "!";
            if (method == "same") return args.at(0);
            return nullptr;
        });
    ASSERT_FALSE(answers.IsNull());
    bridge.CallStatic(bridge.FindClass("com.corvane.testvm.Answers"), "askAll", JavaType::Void, {answers});
    EXPECT_EQ(TestJavaVm::TakeRecord(),
              (std::vector<std::string>{"flag false", "number 42", "wide 2199023255552", "real 1.0", "text h\xC3\xA9!",
                                        "same true", "hash true equals true"}));
    // Seven calls for the seven interface methods: the hash and equals checks in the record work
    // on the proxy without reaching the handler.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0], "flag true");
    EXPECT_EQ(calls[2], "wide 1099511627776");
    // Only the start is compared, because the number after the # is not fixed.
    EXPECT_EQ(calls[5].rfind("same <java.lang.StringBuilder#", 0), 0u) << calls[5];
    EXPECT_EQ(calls[6], "nothing");
}

TEST_F(JniProxyTest, AnswersThatDoNotFitAreTheZeroValueAndAThrowingHandlerIsContained) {
    // Java sees ordinary values in place of each misfit: false or 0 where a primitive is due, null
    // where the int 5 was given for a text. The throw in number does not end askAll, as wide and
    // the later methods are still recorded after it.
    const JavaRef answers = bridge.CreateProxy(
        "com.corvane.testvm.Answers", [](const std::string& method, const std::vector<JavaValue>&) -> JavaValue {
            if (method == "number") throw std::runtime_error("handler broke");
            if (method == "text") return std::int32_t{5};  // not a text
            return nullptr;                                // null for primitives: their zero
        });
    bridge.CallStatic(bridge.FindClass("com.corvane.testvm.Answers"), "askAll", JavaType::Void, {answers});
    EXPECT_EQ(TestJavaVm::TakeRecord(), (std::vector<std::string>{"flag false", "number 0", "wide 0", "real 0.0",
                                                                  "text null", "same false", "hash true equals true"}));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "proxy handler for number threw handler broke"));
}

// The two names fail at different points. The missing one is not found as a class at all, while
// Kinds is found but is no interface, which Java's proxy creation refuses with an
// IllegalArgumentException. Both end in a null handle and a warning.
TEST_F(JniProxyTest, NoProxyOfAMissingOrNonInterfaceType) {
    const auto ignore = [](const std::string&, const std::vector<JavaValue>&) -> JavaValue { return nullptr; };
    EXPECT_TRUE(bridge.CreateProxy("com.corvane.testvm.NoSuchListener", ignore).IsNull());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "class com.corvane.testvm.NoSuchListener not found"));
    EXPECT_TRUE(bridge.CreateProxy("com.corvane.testvm.Kinds", ignore).IsNull());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning,
                             "no proxy of com.corvane.testvm.Kinds (java.lang.IllegalArgumentException"));
}

}  // namespace
