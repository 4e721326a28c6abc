#pragma once
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"

namespace Engine {

/// JNI type descriptors: "a.b.C$D" is "La/b/C$D;", a call's signature
/// "(args)return" from its arguments and the kind it returns.
class JniSignature {
public:
    static std::string ClassDescriptor(const std::string& className);
    /// Z, I, J, D, Ljava/lang/String; for values; Ljava/lang/Object; for
    /// null. A JavaRef's descriptor depends on what the ref is: the caller's.
    static std::string ValueDescriptor(const JavaValue& value);
    static std::string ReturnDescriptor(JavaType type);
    static std::string Build(const std::vector<std::string>& argumentDescriptors, JavaType returns);
};

}  // namespace Engine
