#pragma once
#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"

namespace Engine {

/// The global refs behind the bridge's handles. A handle's id is its global
/// ref's address; the same Java object handed out twice keeps one ref, so
/// the count grows only with distinct objects. Ids the table did not make
/// are not dereferenced. Thread-safe.
class JniRefTable {
public:
    struct Held {
        jobject ref = nullptr;
        std::string className;  // the object's runtime class, or the class a class handle names
        bool isClass = false;   // a class handle: the object is a java.lang.Class
    };

    /// Call with the VM's env on construction; it caches what interning needs.
    explicit JniRefTable(JNIEnv* env);
    JniRefTable(const JniRefTable&) = delete;
    JniRefTable& operator=(const JniRefTable&) = delete;

    /// A handle to `local` (which stays the caller's); null for Java's null
    /// or when the VM refuses a global ref.
    JavaRef Adopt(JNIEnv* env, jobject local, const std::string& className, bool isClass);
    std::optional<Held> Find(std::uint64_t id) const;
    /// A global ref the bridge uses itself (loader, classes, ...), counted too.
    jobject HoldInternal(JNIEnv* env, jobject local);
    /// Global refs held now.
    std::size_t Count() const;
    void ReleaseAll(JNIEnv* env);

private:
    mutable std::mutex mutex;
    jclass systemClass = nullptr;  // java.lang.System (global)
    jmethodID identityHashCode = nullptr;
    std::map<std::uint64_t, Held> held;
    std::multimap<jint, std::uint64_t> byIdentity;
    std::vector<jobject> internals;
};

}  // namespace Engine
