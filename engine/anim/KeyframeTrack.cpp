/*
 * Stores keys in parallel arrays and samples them by binary search. Parse and the two Add methods
 * keep times sorted, which every lookup relies on. Float values lie flat, arity entries per key,
 * so key k begins at k * arity; text keys use a separate array with one entry per time and leave
 * arity at 0. KeyIndexAt picks the key in effect, and Sample blends it with the next one unless
 * stepping or outside the keyed range.
 */
#include "engine/anim/KeyframeTrack.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <nlohmann/json.hpp>

namespace Engine {

bool KeyframeTrack::Parse(const nlohmann::json& keys, int minValues, int maxValues, bool text, std::string& error) {
    // Old keys go first and new ones are gathered in local lists, so a failed parse leaves the
    // track empty rather than half filled. An empty array succeeds with no keys.
    times.clear();
    values.clear();
    texts.clear();
    arity = 0;
    if (!keys.is_array()) {
        error = "\"keys\" is not an array";
        return false;
    }
    std::vector<float> readTimes;
    std::vector<std::vector<float>> readValues;
    std::vector<std::string> readTexts;
    // -1 means no key has set the value count yet; 0 could be a real count when minValues allows
    // it.
    int count = -1;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto& key = keys[k];
        const std::string where = "key " + std::to_string(k);
        if (!key.is_array() || key.empty() || !key[0].is_number()) {
            error = where + " is not [time, value...]";
            return false;
        }
        const float t = key[0].get<float>();
        // A NaN time would break the ordering that the sort and the binary searches depend on.
        if (!std::isfinite(t)) {
            error = where + " has a time that is not finite";
            return false;
        }
        if (text) {
            if (key.size() != 2 || !key[1].is_string()) {
                error = where + " is not [time, \"text\"]";
                return false;
            }
            readTimes.push_back(t);
            readTexts.push_back(key[1].get<std::string>());
            continue;
        }
        // The time takes the first slot: [0.5, 3, 4] has size 3 and so carries 2 values.
        const int n = static_cast<int>(key.size()) - 1;
        if (n < minValues || n > maxValues) {
            error = where + " has " + std::to_string(n) + " values, expected " + std::to_string(minValues) +
                    (minValues == maxValues ? "" : " to " + std::to_string(maxValues));
            return false;
        }
        if (count >= 0 && n != count) {
            error = where + " has " + std::to_string(n) + " values, the keys before it " + std::to_string(count);
            return false;
        }
        count = n;
        std::vector<float> v;
        for (std::size_t i = 1; i < key.size(); ++i) {
            if (key[i].is_boolean()) v.push_back(key[i].get<bool>() ? 1.0f : 0.0f);
            else if (key[i].is_number()) v.push_back(key[i].get<float>());
            else {
                error = where + " has a value that is not a number";
                return false;
            }
        }
        readTimes.push_back(t);
        readValues.push_back(std::move(v));
    }
    // Authors sometimes list keys out of order; a stable sort keeps equal times in file order.
    std::vector<std::size_t> order(readTimes.size());
    // Indices are sorted instead of the keys so that times and values are reordered together:
    // times 1, 0, 0.5 give the order 1, 2, 0.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return readTimes[a] < readTimes[b]; });
    arity = text ? 0 : std::max(count, 0);
    for (std::size_t i : order) {
        times.push_back(readTimes[i]);
        if (text) texts.push_back(readTexts[i]);
        else values.insert(values.end(), readValues[i].begin(), readValues[i].end());
    }
    return true;
}

void KeyframeTrack::AddKey(float time, std::vector<float> keyValues) {
    // The first key fixes the arity. Later keys are cut or padded with zeros to match, as a
    // different count would shift the values of every key after it.
    if (times.empty() && texts.empty()) arity = static_cast<int>(keyValues.size());
    keyValues.resize(static_cast<std::size_t>(arity), 0.0f);
    // upper_bound puts a key after existing ones of equal time, the same file-order rule Parse
    // keeps. With arity 2, inserting at key position 1 places the values at index 2.
    const auto at = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    times.insert(times.begin() + static_cast<std::ptrdiff_t>(at), time);
    values.insert(values.begin() + static_cast<std::ptrdiff_t>(at * static_cast<std::size_t>(arity)), keyValues.begin(),
                  keyValues.end());
}

void KeyframeTrack::AddTextKey(float time, std::string text) {
    const auto at = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    times.insert(times.begin() + static_cast<std::ptrdiff_t>(at), time);
    texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), std::move(text));
}

std::size_t KeyframeTrack::KeyIndexAt(float time) const {
    const auto upper = std::upper_bound(times.begin(), times.end(), time);
    // With times 0, 1, 2, time 1 finds upper index 2 and gives key 1; a time before the first key
    // gives 0. An empty track also gives 0, so callers must check for keys before indexing.
    return upper == times.begin() ? 0 : static_cast<std::size_t>(upper - times.begin()) - 1;
}

void KeyframeTrack::Sample(float time, float* out) const {
    // The output is left untouched here, so callers need to initialise it or check for keys first.
    if (times.empty() || arity == 0) return;
    const auto n = static_cast<std::size_t>(arity);
    const auto upper = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    // No blending before the first key or from the last key onward, where one neighbour is
    // missing.
    if (upper == 0 || upper == times.size() || interpolation == Interpolation::Step) {
        const std::size_t k = upper == 0 ? 0 : upper - 1;
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(k * n), n, out);
        return;
    }
    const std::size_t a = upper - 1;
    const float span = times[upper] - times[a];
    // Keys at 1 s with value 10 and 3 s with value 20, sampled at 1.5 s, give f = 0.25 and a
    // result of 12.5. Where two keys share a time, sampling at that time starts from the later
    // one, which makes an instant jump.
    const float f = span > 0.0f ? (time - times[a]) / span : 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float va = values[a * n + i];
        const float vb = values[upper * n + i];
        out[i] = va + (vb - va) * f;
    }
}

const std::string& KeyframeTrack::TextAt(float time) const {
    static const std::string none;
    // The emptiness test must come first, because KeyIndexAt returns 0 even when there is no text
    // to index.
    return texts.empty() ? none : texts[KeyIndexAt(time)];
}

}  // namespace Engine
