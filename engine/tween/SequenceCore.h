#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/TweenCore.h"

namespace Engine {

/// Engine-internal: a timeline of nested tweens and callbacks. Entries are
/// kept in order of their start time (insertion order among equal starts);
/// moving forward visits them in that order, moving backward in reverse.
class SequenceCore final : public TweenCore {
public:
    SequenceCore();
    ~SequenceCore() override;
    SequenceCore(const SequenceCore&) = delete;
    SequenceCore& operator=(const SequenceCore&) = delete;

    /// Places `child` at `at` seconds; the sequence grows to hold it.
    void InsertTween(double at, std::shared_ptr<TweenCore> child);
    void InsertCallback(double at, std::function<void()> action);
    void Extend(double seconds) { duration += seconds; }
    double LastInsertTime() const { return lastInsert; }

    bool TargetsGone() const override;
    bool Involves(const GameObject* object) const override;
    nlohmann::json Describe() const override;
    void Release() override;

protected:
    void Apply(double k) override;
    void BeginPass(bool restart) override;

private:
    struct Entry {
        double start = 0.0;
        std::shared_ptr<TweenCore> child;  // or a callback
        std::function<void()> action;
        bool fired = false;
    };
    std::vector<Entry>::iterator SlotFor(double at);

    std::vector<Entry> entries;
    double lastInsert = 0.0;
    double head = 0.0;  // timeline position last applied
};

}  // namespace Engine
