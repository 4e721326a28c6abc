#pragma once
#include <string>
#include <typeinfo>

namespace ZendrikSDK::Others {

/// A type's own name, without namespaces: "ServerAnalytics" for
/// Analytics::ServerAnalytics (template arguments are kept: "Box<int>").
class TypeName {
public:
    static std::string Of(const std::type_info& type);
    template <class T>
    static std::string Of() {
        return Of(typeid(T));
    }
};

}  // namespace ZendrikSDK::Others
