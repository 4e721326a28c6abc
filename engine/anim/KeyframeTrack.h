#pragma once
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Engine {

enum class Interpolation { Linear, Step };

/// Keys of one animated value, sorted by time: each key is a time and a fixed
/// number of floats (a position has 2 or 3, a colour 3 or 4), or a text (a
/// sprite path). Sampling before the first key gives the first key and after
/// the last key the last, so a clip always has a defined pose.
class KeyframeTrack {
public:
    Interpolation interpolation = Interpolation::Linear;

    /// Reads [[t, v...], ...]. Every key must carry between `minValues` and
    /// `maxValues` numbers (booleans read as 1/0), all keys the same count; with
    /// `text` each key is [t, "text"]. Keys out of time order are sorted. On a
    /// bad key returns false and says why in `error`.
    bool Parse(const nlohmann::json& keys, int minValues, int maxValues, bool text, std::string& error);

    /// Adds a key in code (keeps keys sorted); `values` must match Arity() once set.
    void AddKey(float time, std::vector<float> values);
    void AddTextKey(float time, std::string text);

    /// Values at `time` into `out` (Arity() floats).
    void Sample(float time, float* out) const;
    /// Index of the key in effect at `time` (the last key at or before it).
    std::size_t KeyIndexAt(float time) const;
    const std::string& TextAt(float time) const;

    int Arity() const { return arity; }
    std::size_t KeyCount() const { return times.size(); }
    bool Empty() const { return times.empty(); }
    float EndTime() const { return times.empty() ? 0.0f : times.back(); }
    const std::vector<std::string>& Texts() const { return texts; }

private:
    std::vector<float> times;
    std::vector<float> values;  // KeyCount() * arity
    std::vector<std::string> texts;
    int arity = 0;
};

}  // namespace Engine
