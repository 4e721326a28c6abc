#pragma once
#include <stdexcept>
#include <string>

namespace Engine {

/// Thrown while reading scene or template data; the loader adds file and path.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Engine
