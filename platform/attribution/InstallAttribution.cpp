/*
 * Delivers an install's conversion data to a listener through the main thread, with one
 * process-wide state under a mutex. Start stores the listeners, copies the data and queues a
 * delivery; the delivery checks that no later Start or Reset came in between and that the marker
 * file is absent, then writes the marker and calls the listener. Data has to be set before Start
 * to be part of that delivery. Listeners are copied out and called without the lock, so they may
 * call back into this class.
 */
#include "platform/attribution/InstallAttribution.h"

#include <fstream>
#include <sstream>

#include "engine/app/Application.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"

namespace Platform {
namespace {

using Engine::Debug;

struct State {
    std::mutex mutex;
    std::optional<InstallAttribution::Data> data;
    InstallAttribution::Listener onConversion;
    InstallAttribution::Listener onAttribution;
    std::uint64_t generation = 0;  // a Start or Reset drops earlier deliveries
};

// Built on first use, so it is ready even when called during static initialization.
State& GetState() {
    static State state;
    return state;
}

std::filesystem::path MarkerFile() {
    return Engine::Application::PersistentDataPath() / InstallAttribution::MARKER_FILE_NAME;
}

}  // namespace

InstallAttribution::Data InstallAttribution::OrganicData() {
    Data data = Data::object();
    data["af_status"] = "Organic";
    data["af_message"] = "organic install";
    data["is_first_launch"] = true;
    return data;
}

std::optional<InstallAttribution::Data> InstallAttribution::ReadDataFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Debug::LogWarning("InstallAttribution: cannot open " + file.string() + "; organic data is used");
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    bool tooDeep = false;
    // The flag is needed besides the return value: refusing an inner value only drops that value,
    // and the outer object could still look complete. With a limit of 32, depth 33 is the first
    // one refused.
    const Data::parser_callback_t guard = [&tooDeep](int depth, Data::parse_event_t, Data&) {
        if (depth > MAX_DEPTH) tooDeep = true;
        return !tooDeep;
    };
    Data data = Data::parse(text.str(), guard, /*allow_exceptions=*/false);
    // With exceptions off, malformed or empty text comes back as a discarded value. An array or a
    // bare number parses well, hence the separate object check.
    if (tooDeep || data.is_discarded() || !data.is_object()) {
        Debug::LogWarning("InstallAttribution: " + file.string() +
                          (tooDeep ? " nests too deep" : " is not a JSON object") + "; organic data is used");
        return std::nullopt;
    }
    return data;
}

void InstallAttribution::SetData(std::optional<Data> data) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.data = std::move(data);
}

bool InstallAttribution::SetDataFile(const std::filesystem::path& file) {
    auto data = ReadDataFile(file);
    // A failed read leaves the data set earlier in place.
    if (!data) return false;
    SetData(std::move(data));
    return true;
}

void InstallAttribution::Start(Listener onConversionData, Listener onAttributionData) {
    State& s = GetState();
    Data data;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(s.mutex);
        s.onConversion = std::move(onConversionData);
        s.onAttribution = std::move(onAttributionData);
        // Raised in the same locked section that swaps the listeners. If Start runs twice before
        // the queue is served, the first delivery carries 1, finds 2 and drops out, so only the
        // second goes on.
        generation = ++s.generation;
        data = s.data ? *s.data : OrganicData();
    }
    std::error_code ec;
    // The listeners are stored by now, so attribution data still reaches its listener when
    // conversion data is not sent again. A failed check counts as "no marker".
    if (std::filesystem::exists(MarkerFile(), ec)) {
        Debug::Log("InstallAttribution: conversion data already delivered to this install");
        return;
    }
    Engine::MainThreadDispatcher::Enqueue([data = std::move(data), generation] {
        Listener listener;
        {
            State& state = GetState();
            std::lock_guard lock(state.mutex);
            if (state.generation != generation) return;
            listener = state.onConversion;
        }
        std::error_code error;
        if (std::filesystem::exists(MarkerFile(), error)) return;  // two starts in one frame
        // Written before the listener runs, so a listener that throws or ends the process does not
        // get the data again at the next start. The temporary stream closes at the end of the
        // statement.
        std::ofstream(MarkerFile()) << "1\n";
        if (listener) listener(data);
    });
}

void InstallAttribution::DeliverAttributionData(const Data& data) {
    Listener listener;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        listener = s.onAttribution;
    }
    // Runs on the calling thread, not through the main-thread queue.
    if (listener) listener(data);
}

void InstallAttribution::Reset() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.data.reset();
    s.onConversion = nullptr;
    s.onAttribution = nullptr;
    // Raised, not set to zero: from zero the next Start would reuse an old number, and a delivery
    // still queued under that number would pass its check.
    ++s.generation;
}

}  // namespace Platform
