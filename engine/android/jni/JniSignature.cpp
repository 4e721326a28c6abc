#include "engine/android/jni/JniSignature.h"

#include <algorithm>

namespace Engine {

std::string JniSignature::ClassDescriptor(const std::string& className) {
    std::string internal = className;
    std::replace(internal.begin(), internal.end(), '.', '/');
    return "L" + internal + ";";
}

std::string JniSignature::ValueDescriptor(const JavaValue& value) {
    if (std::holds_alternative<bool>(value)) return "Z";
    if (std::holds_alternative<std::int32_t>(value)) return "I";
    if (std::holds_alternative<std::int64_t>(value)) return "J";
    if (std::holds_alternative<double>(value)) return "D";
    if (std::holds_alternative<std::string>(value)) return "Ljava/lang/String;";
    if (const auto* ref = std::get_if<JavaRef>(&value); ref != nullptr && !ref->IsNull()) {
        return ClassDescriptor(ref->className);
    }
    return "Ljava/lang/Object;";
}

std::string JniSignature::ReturnDescriptor(JavaType type) {
    switch (type) {
        case JavaType::Void: return "V";
        case JavaType::Boolean: return "Z";
        case JavaType::Int: return "I";
        case JavaType::Long: return "J";
        case JavaType::Double: return "D";
        case JavaType::String: return "Ljava/lang/String;";
        case JavaType::Object: break;
    }
    return "Ljava/lang/Object;";
}

std::string JniSignature::Build(const std::vector<std::string>& argumentDescriptors, JavaType returns) {
    std::string signature = "(";
    for (const std::string& descriptor : argumentDescriptors) signature += descriptor;
    return signature + ")" + ReturnDescriptor(returns);
}

}  // namespace Engine
