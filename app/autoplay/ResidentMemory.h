#pragma once

/// The process's resident memory as the kernel reports it.
class ResidentMemory {
public:
    /// VmRSS of /proc/self/status in KiB; 0 where it cannot be read.
    static long CurrentKiB();
};
