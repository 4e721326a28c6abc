/*
 * Demangles a type's runtime name and cuts it after the last top-level "::".
 */
#include "services/others/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace ZendrikSDK::Others {

std::string TypeName::Of(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates the buffer with malloc, so free must release it.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    const std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // Drop the qualifiers of the outermost name only.
    int depth = 0;
    // For "A::Box<B::C>" the first "::" sets start to 3; the inner one sits at depth 1, leaving
    // "Box<B::C>".
    std::size_t start = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') start = i + 2;
    }
    return full.substr(start);
}

}  // namespace ZendrikSDK::Others
