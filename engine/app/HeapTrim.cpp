/*
 * Tunes the glibc allocator so that freed memory goes back to the system; with other C libraries
 * both calls do nothing.
 */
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

void HeapTrim::MapBlocksFrom(std::size_t bytes) {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes));
#else
    (void)bytes;
#endif
}

}  // namespace Engine
