#include "engine/app/HeapTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Engine {

bool HeapTrim::ReturnFreePages() {
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

}  // namespace Engine
