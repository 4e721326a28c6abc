#pragma once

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
};

}  // namespace Engine
