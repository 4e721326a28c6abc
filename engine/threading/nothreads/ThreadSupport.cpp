// A browser build without threads: std::thread cannot start one.
#include "engine/threading/ThreadSupport.h"

namespace Engine {

bool ThreadSupport::Available() { return false; }

}  // namespace Engine
