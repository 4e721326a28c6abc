#pragma once
#include <cstddef>

namespace Engine {

/// Hands the allocator's free pages back to the system. Freed pictures leave
/// holes in the heap that the allocator keeps resident; after a level's
/// pictures went, this keeps resident memory close to what is in use.
/// Costs a walk over the heap (about a millisecond): call it outside the
/// frames that must be quick, never in a level switch.
class HeapTrim {
public:
    /// Returns true when the allocator gave memory back (false also where
    /// the platform's allocator cannot do this).
    static bool ReturnFreePages();
    /// Blocks from `bytes` up (pictures, their decode buffers) get pages of
    /// their own, handed back as soon as they are freed. The allocator's own
    /// threshold grows with every large block freed, after which pictures
    /// come from the heap and leave holes there; a fixed one prevents it.
    static void MapBlocksFrom(std::size_t bytes);
    /// What pictures use by default.
    static constexpr std::size_t PICTURE_BLOCK_BYTES = 256 * 1024;
};

}  // namespace Engine
