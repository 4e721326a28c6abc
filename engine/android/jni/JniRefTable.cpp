#include "engine/android/jni/JniRefTable.h"

namespace Engine {

JniRefTable::JniRefTable(JNIEnv* env) {
    jclass local = env->FindClass("java/lang/System");
    if (local == nullptr) {
        env->ExceptionClear();
        return;
    }
    systemClass = static_cast<jclass>(HoldInternal(env, local));
    env->DeleteLocalRef(local);
    identityHashCode = env->GetStaticMethodID(systemClass, "identityHashCode", "(Ljava/lang/Object;)I");
    if (identityHashCode == nullptr) env->ExceptionClear();
}

JavaRef JniRefTable::Adopt(JNIEnv* env, jobject local, const std::string& className, bool isClass) {
    if (local == nullptr) return {};
    const jint identity =
        identityHashCode != nullptr ? env->CallStaticIntMethod(systemClass, identityHashCode, local) : 0;
    if (env->ExceptionCheck()) env->ExceptionClear();
    std::lock_guard lock(mutex);
    const auto [first, last] = byIdentity.equal_range(identity);
    for (auto it = first; it != last; ++it) {
        const Held& known = held.at(it->second);
        if (known.isClass == isClass && env->IsSameObject(known.ref, local))
            return JavaRef{it->second, known.className};
    }
    jobject global = env->NewGlobalRef(local);
    if (global == nullptr) return {};
    const auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(global));
    held[id] = Held{global, className, isClass};
    byIdentity.emplace(identity, id);
    return JavaRef{id, className};
}

std::optional<JniRefTable::Held> JniRefTable::Find(std::uint64_t id) const {
    std::lock_guard lock(mutex);
    const auto found = held.find(id);
    if (found == held.end()) return std::nullopt;
    return found->second;
}

jobject JniRefTable::HoldInternal(JNIEnv* env, jobject local) {
    if (local == nullptr) return nullptr;
    jobject global = env->NewGlobalRef(local);
    if (global == nullptr) return nullptr;
    std::lock_guard lock(mutex);
    internals.push_back(global);
    return global;
}

std::size_t JniRefTable::Count() const {
    std::lock_guard lock(mutex);
    return held.size() + internals.size();
}

void JniRefTable::ReleaseAll(JNIEnv* env) {
    std::lock_guard lock(mutex);
    for (const auto& [id, entry] : held) env->DeleteGlobalRef(entry.ref);
    for (jobject ref : internals) env->DeleteGlobalRef(ref);
    held.clear();
    byIdentity.clear();
    internals.clear();
    systemClass = nullptr;
    identityHashCode = nullptr;
}

}  // namespace Engine
