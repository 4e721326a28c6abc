#pragma once
#include <optional>

namespace Engine {

/// When to copy the data folder to lasting storage (the browser's
/// IndexedDB), given when things were written: once writes have been quiet
/// for `quiet` seconds, but never later than `maxDelay` after the first write
/// not yet copied; at once when asked (the page is hidden or closing). One
/// copy runs at a time; writes during a copy need another one after it. A
/// failed copy is retried, never sooner than `retry` seconds later unless a
/// copy is asked for at once. Times are seconds on any monotonic clock.
class SyncSchedule {
public:
    struct Timing {
        double quiet = 0.5;
        double maxDelay = 2.0;
        double retry = 2.0;
    };

    SyncSchedule() = default;
    explicit SyncSchedule(Timing timing) : timing(timing) {}

    /// Something under the folder was written.
    void NoteWrite(double now);
    /// Copy as soon as no copy is running (also when nothing is known to be
    /// written: other writers do not report).
    void RequestNow(double now);
    /// When the next copy should start; nullopt: nothing to copy, or a copy runs.
    std::optional<double> DueAt() const;
    bool ShouldStart(double now) const;
    /// The copy took its snapshot: writes from now on need another copy.
    void Started(double now);
    /// The copy ended; a failed one leaves its writes to copy again.
    void Finished(double now, bool ok);

    bool Dirty() const { return dirtySince.has_value(); }
    bool InFlight() const { return inFlight; }

private:
    Timing timing;
    std::optional<double> dirtySince;  // first write not yet in a copy
    double lastWrite = 0;
    bool urgent = false;
    bool inFlight = false;
    // What the running copy took, put back if it fails.
    std::optional<double> copyingSince;
    double copyingLastWrite = 0;
    bool copyingUrgent = false;
    double retryAt = 0;
};

}  // namespace Engine
