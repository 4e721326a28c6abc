/*
 * Wraps another Android bridge: the calls defined here first write one line to the journal, then
 * go on to the inner bridge with the same arguments, and its answer comes back untouched. Line
 * builds the text, Add stores it under the mutex, and Lines hands out the journal so far.
 */
#include "tests/androidvm/JournalingAndroidBridge.h"

#include <utility>

namespace AndroidVmTest {

using Engine::JavaRef;
using Engine::JavaValue;

// An empty method leaves out the dot: kind "find" with class "a.B" gives "find a.B()", and kind
// "static" with method "go" gives "static a.B.go()".
std::string JournalingAndroidBridge::Line(const std::string& kind, const std::string& className,
                                          const std::string& method, const std::vector<JavaValue>& args) {
    std::string line = kind + " " + className + (method.empty() ? "" : "." + method) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += ", ";
        const auto* ref = std::get_if<JavaRef>(&args[i]);
        // Only a handle that is not null is reduced to its class; a null handle is written by
        // JavaValueText like the plain values.
        line += ref != nullptr && !ref->IsNull() ? "<" + ref->className + ">" : Engine::JavaValueText(args[i]);
    }
    return line + ")";
}

std::vector<std::string> JournalingAndroidBridge::Lines() const {
    std::lock_guard lock(mutex);
    return lines;
}

void JournalingAndroidBridge::Add(std::string line) {
    // Held just for the append, not during the inner call, so a call that leads back into this
    // bridge can add its own line without a deadlock.
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
}

JavaRef JournalingAndroidBridge::FindClass(const std::string& className) {
    Add(Line("find", className, "", {}));
    return inner.FindClass(className);
}

JavaValue JournalingAndroidBridge::CallStatic(const JavaRef& javaClass, const std::string& method,
                                              Engine::JavaType returns, const std::vector<JavaValue>& args) {
    Add(Line("static", javaClass.className, method, args));
    return inner.CallStatic(javaClass, method, returns, args);
}

JavaValue JournalingAndroidBridge::Call(const JavaRef& object, const std::string& method, Engine::JavaType returns,
                                        const std::vector<JavaValue>& args) {
    Add(Line("call", object.className, method, args));
    return inner.Call(object, method, returns, args);
}

JavaRef JournalingAndroidBridge::CreateProxy(const std::string& interfaceName, ProxyHandler handler) {
    // The handler goes to the inner bridge unwrapped, so the journal shows that the proxy was made
    // but not the calls later made on it.
    Add(Line("proxy", interfaceName, "", {}));
    return inner.CreateProxy(interfaceName, std::move(handler));
}

}  // namespace AndroidVmTest
