/*
 * Answers yes unconditionally, for builds where std::thread can start threads.
 */
#include "engine/threading/ThreadSupport.h"

namespace Engine {

bool ThreadSupport::Available() { return true; }

}  // namespace Engine
