#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"

namespace Engine {

class Component;

/// A World's delayed calls (Invoke) and timed sequences (StartCoroutine).
/// Every entry belongs to a component and dies with it; entries are indexed
/// by owner, so asking about or cancelling one owner's entries never scans
/// the others. Main thread only.
class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Delayed calls. Due calls run in order of due time, then of scheduling.
    void AddInvoke(Component& owner, std::string name, double fireAt, std::function<void()> action);
    /// `all`: every call of the owner, else those named `name`.
    void CancelInvokes(const Component& owner, std::string_view name, bool all);
    bool HasInvoke(const Component& owner, std::string_view name) const;
    /// Runs the calls due at `gameTime` (calls scheduled meanwhile wait for the next run).
    void RunInvokes(double gameTime);

    // Timed sequences, resumed in the order they were started.
    /// Starts the routine at once (it runs to its first wait); a hidden or
    /// destroyed owner cannot start one.
    void AddRoutine(Component& owner, std::string name, Routine routine);
    void StopRoutines(const Component& owner, std::string_view name, bool all);
    bool HasRoutine(const Component& owner, std::string_view name) const;
    /// Resumes every routine whose wait is over. `endOfFrame` resumes only
    /// those waiting for the end of the frame.
    void RunRoutines(bool endOfFrame, double gameTime, std::uint64_t frameCount);
    void Resume(const std::shared_ptr<RoutineState>& state);
    /// Blocks until no part of the owner's routines runs on a worker, so the
    /// owner's members stay valid until that part reaches its next suspension.
    void WaitForWorkerParts(const Component& owner) const;

    /// Ends every routine and drops every call (the World is going away).
    void Clear();

private:
    struct Invocation {
        Component* owner;
        std::uint64_t ownerId;
        std::string name;
        std::function<void()> action;
    };
    using InvokeKey = std::pair<double, std::uint64_t>;  // (due time, scheduling order)
    using InvokeQueue = std::map<InvokeKey, Invocation>;

    struct OwnerEntries {
        std::vector<InvokeQueue::iterator> invokes;
        std::vector<std::shared_ptr<RoutineState>> routines;
        bool Empty() const { return invokes.empty() && routines.empty(); }
    };

    void Unindex(std::uint64_t ownerId, InvokeQueue::iterator it);
    void Unindex(const std::shared_ptr<RoutineState>& state);
    const OwnerEntries* EntriesOf(const Component& owner) const;

    InvokeQueue invokes;
    std::uint64_t invokeOrder = 0;
    std::vector<std::shared_ptr<RoutineState>> routines;  // start order
    std::unordered_map<std::uint64_t, OwnerEntries> byOwner;
};

}  // namespace Engine
