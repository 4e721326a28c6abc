/*
 * Answers Java calls on the desktop from a table keyed by class and method. Static and instance
 * calls share one path, Answer, which journals the call, then looks for a set answer and falls
 * back to the zero of the requested return type. Handles come from one counter, and a proxy's id
 * is also the key to its handler. One non-recursive mutex guards the journal, the answers, the
 * proxies and the counter, so a method either takes it or relies on its caller, not both.
 */
#include "platform/android/RecordingAndroidBridge.h"

#include "engine/log/Debug.h"

namespace Platform {

using Engine::JavaRef;
using Engine::JavaType;
using Engine::JavaValue;

namespace {

// Int and Long give zeros of different widths, so the result holds the type that was asked for.
// Void, String and Object leave the switch and share the null below it.
JavaValue ZeroOf(JavaType type) {
    switch (type) {
        case JavaType::Boolean: return false;
        case JavaType::Int: return std::int32_t{0};
        case JavaType::Long: return std::int64_t{0};
        case JavaType::Double: return 0.0;
        case JavaType::Void:
        case JavaType::String:
        case JavaType::Object: break;
    }
    return nullptr;
}

std::string ArgsText(const std::vector<JavaValue>& args) {
    std::string text;
    // The separator goes before each argument but the first, so an empty list gives an empty text
    // and CallLines prints "Class.method()".
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text += ", ";
        text += Engine::JavaValueText(args[i]);
    }
    return text;
}

}  // namespace

void RecordingAndroidBridge::SetAnswer(const std::string& className, const std::string& method, JavaValue answer) {
    std::lock_guard lock(mutex);
    // A second answer for the same pair replaces the first. The arguments are not part of the key,
    // so overloads of a method share one answer.
    answers[{className, method}] = std::move(answer);
}

JavaRef RecordingAndroidBridge::MakeObject(const std::string& className) {
    std::lock_guard lock(mutex);
    return Mint(className);
}

// Does not lock, since its callers already hold the mutex. Counting starts at 1, which leaves id 0
// free for CurrentActivity to mean "not made yet".
JavaRef RecordingAndroidBridge::Mint(const std::string& className) { return JavaRef{nextId++, className}; }

std::vector<RecordingAndroidBridge::Entry> RecordingAndroidBridge::Journal() const {
    std::lock_guard lock(mutex);
    // The copy is made under the lock, so the caller can walk it while other threads add calls.
    return journal;
}

std::vector<std::string> RecordingAndroidBridge::CallLines() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> lines;
    for (const Entry& call : journal) {
        if (call.kind != Entry::Kind::Static && call.kind != Entry::Kind::Instance) continue;
        lines.push_back(call.className + "." + call.method + "(" + ArgsText(call.args) + ")");
    }
    return lines;
}

void RecordingAndroidBridge::ClearJournal() {
    std::lock_guard lock(mutex);
    // Answers, proxies and the counter stay, so handles given out earlier keep working.
    journal.clear();
}

JavaRef RecordingAndroidBridge::FindClass(const std::string& className) {
    std::lock_guard lock(mutex);
    journal.push_back({Entry::Kind::FindClass, className, {}, {}});
    // Two lookups of one class give different ids. Answers still match, because they are found by
    // class name and not by id.
    return Mint(className);
}

JavaRef RecordingAndroidBridge::CurrentActivity() {
    std::lock_guard lock(mutex);
    // One activity for the life of the app, as on the device.
    if (activityId == 0) activityId = Mint(ACTIVITY_CLASS).id;
    return JavaRef{activityId, ACTIVITY_CLASS};
}

JavaValue RecordingAndroidBridge::CallStatic(const JavaRef& javaClass, const std::string& method, JavaType returns,
                                             const std::vector<JavaValue>& args) {
    // No lock here: Answer takes the mutex itself, and taking it twice on one thread would hang or
    // worse.
    return Answer(Entry::Kind::Static, javaClass, method, returns, args);
}

JavaValue RecordingAndroidBridge::Call(const JavaRef& object, const std::string& method, JavaType returns,
                                       const std::vector<JavaValue>& args) {
    return Answer(Entry::Kind::Instance, object, method, returns, args);
}

JavaValue RecordingAndroidBridge::Answer(Entry::Kind kind, const JavaRef& target, const std::string& method,
                                         JavaType returns, const std::vector<JavaValue>& args) {
    std::lock_guard lock(mutex);
    // Journalled before the null check, so a call on a null handle also shows up in the journal.
    journal.push_back({kind, target.className, method, args});
    if (target.IsNull()) {
        Engine::Debug::Log("RecordingAndroidBridge: " + method + " called on null; answers the zero value");
        return ZeroOf(returns);
    }
    const auto found = answers.find({target.className, method});
    if (found == answers.end()) {
        Engine::Debug::Log("RecordingAndroidBridge: no answer set for " + target.className + "." + method +
                           "; answers " + Engine::JavaValueText(ZeroOf(returns)));
        return ZeroOf(returns);
    }
    // A Void call gives null even when an answer is set. Other answers are handed back as stored,
    // without conversion to `returns`, so a test must set the kind its caller expects.
    return returns == JavaType::Void ? JavaValue{nullptr} : found->second;
}

JavaRef RecordingAndroidBridge::CreateProxy(const std::string& interfaceName, ProxyHandler handler) {
    std::lock_guard lock(mutex);
    journal.push_back({Entry::Kind::CreateProxy, interfaceName, {}, {}});
    JavaRef proxy = Mint(interfaceName);
    // Keyed by id, so two proxies of the same interface keep separate handlers.
    proxies[proxy.id] = std::move(handler);
    return proxy;
}

JavaValue RecordingAndroidBridge::InvokeProxy(const JavaRef& proxy, const std::string& method,
                                              const std::vector<JavaValue>& args) {
    ProxyHandler handler;
    {
        std::lock_guard lock(mutex);
        const auto found = proxies.find(proxy.id);
        // A handle that did not come from CreateProxy, such as one from MakeObject, ends here, as
        // does a proxy made with an empty handler.
        if (found == proxies.end() || !found->second) return nullptr;
        handler = found->second;
    }
    return handler(method, args);  // outside the lock: the handler may call the bridge
}

}  // namespace Platform
