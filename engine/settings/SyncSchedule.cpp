#include "engine/settings/SyncSchedule.h"

#include <algorithm>

namespace Engine {

void SyncSchedule::NoteWrite(double now) {
    if (!dirtySince) dirtySince = now;
    lastWrite = std::max(lastWrite, now);
}

void SyncSchedule::RequestNow(double now) {
    NoteWrite(now);
    urgent = true;
}

std::optional<double> SyncSchedule::DueAt() const {
    if (inFlight || !dirtySince) return std::nullopt;
    if (urgent) return *dirtySince;  // already due
    const double settled = std::min(lastWrite + timing.quiet, *dirtySince + timing.maxDelay);
    return std::max(settled, retryAt);
}

bool SyncSchedule::ShouldStart(double now) const {
    const auto due = DueAt();
    return due && now >= *due;
}

void SyncSchedule::Started(double) {
    inFlight = true;
    copyingSince = dirtySince;
    copyingLastWrite = lastWrite;
    copyingUrgent = urgent;
    dirtySince.reset();
    urgent = false;
}

void SyncSchedule::Finished(double now, bool ok) {
    if (!inFlight) return;
    inFlight = false;
    if (ok) {
        retryAt = 0;
    } else {
        // Still to copy: what the failed copy held, with what came meanwhile.
        if (copyingSince) dirtySince = dirtySince ? std::min(*dirtySince, *copyingSince) : *copyingSince;
        lastWrite = std::max(lastWrite, copyingLastWrite);
        urgent = urgent || copyingUrgent;
        // A copy that fails at once must not be retried in a tight loop.
        retryAt = now + timing.retry;
        if (urgent) urgent = false;
    }
    copyingSince.reset();
}

}  // namespace Engine
