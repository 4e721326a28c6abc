// JNI signatures from a call's arguments and result kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/android/jni/JniSignature.h"

namespace {

using Engine::JavaRef;
using Engine::JavaType;
using Engine::JavaValue;
using Engine::JniSignature;

// Build works on descriptors rather than values, so the arguments are turned into descriptors
// first. Their order is kept, because a JNI signature lists parameter types by position.
std::vector<std::string> Descriptors(const std::vector<JavaValue>& args) {
    std::vector<std::string> descriptors;
    for (const JavaValue& arg : args) descriptors.push_back(JniSignature::ValueDescriptor(arg));
    return descriptors;
}

TEST(JniSignature, EachArgumentAndResultKindHasItsLetter) {
    struct Case {
        std::vector<JavaValue> args;
        JavaType returns;
        const char* expected;
    };
    // A 64-bit integer and a double with a Long result give J, D and J, so "(JD)J". Both nullptr
    // and an empty JavaRef have no class to name and count as java.lang.Object. A handle with a
    // class uses that class: its dots become slashes, while the $ of a nested class stays.
    const Case cases[] = {
        {{}, JavaType::Void, "()V"},
        {{}, JavaType::Boolean, "()Z"},
        {{std::int32_t{1}}, JavaType::Int, "(I)I"},
        {{std::int64_t{1}, 2.0}, JavaType::Long, "(JD)J"},
        {{true}, JavaType::Double, "(Z)D"},
        {{std::string("u")}, JavaType::Void, "(Ljava/lang/String;)V"},
        {{}, JavaType::String, "()Ljava/lang/String;"},
        {{nullptr, JavaRef{}}, JavaType::Object, "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;"},
        {{JavaRef{9, "org.libsdl.app.SDLActivity"}}, JavaType::Int, "(Lorg/libsdl/app/SDLActivity;)I"},
        {{JavaRef{9, "com.zendrik.core.ZendrikIdentifier$IdentifierListener"}, std::string("t")},
         JavaType::Void,
         "(Lcom/zendrik/core/ZendrikIdentifier$IdentifierListener;Ljava/lang/String;)V"},
    };
    for (const Case& c : cases) {
        // The expected signature differs from row to row, so it also serves as the row's name in a
        // failure.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(JniSignature::Build(Descriptors(c.args), c.returns), c.expected);
    }
}

}  // namespace
