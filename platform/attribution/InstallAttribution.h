#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Platform {

/// Stand-in for the install-attribution service. Once per install it
/// delivers the install's conversion data (a JSON object of key to value):
/// organic by default, or the object in the file given with SetDataFile
/// (the app's --attribution FILE), which may carry a campaign. Delivery is
/// on the main thread, a frame after Start; a marker file in the data folder
/// (MARKER_FILE_NAME) records that this install has had it.
///
/// Attribution data (the second kind of result) is not produced on its own;
/// DeliverAttributionData hands some to the listener (tests).
class InstallAttribution {
public:
    using Data = nlohmann::ordered_json;
    using Listener = std::function<void(const Data&)>;

    static constexpr const char* MARKER_FILE_NAME = "attribution_delivered";
    /// Deepest nesting read from a data file.
    static constexpr int MAX_DEPTH = 32;

    /// The organic install's conversion data.
    static Data OrganicData();
    /// Reads a JSON object from `file`; nullopt (with a log line) when it
    /// cannot be read, is not an object or nests deeper than MAX_DEPTH.
    static std::optional<Data> ReadDataFile(const std::filesystem::path& file);

    /// The data to deliver instead of the organic data; nullopt: organic.
    static void SetData(std::optional<Data> data);
    /// Reads `file` for SetData; false (organic kept) when it is not usable.
    static bool SetDataFile(const std::filesystem::path& file);

    /// Starts the service: conversion data goes to `onConversionData` unless
    /// this install already had it; attribution data to `onAttributionData`.
    /// A later Start replaces the listeners.
    static void Start(Listener onConversionData, Listener onAttributionData);
    static void DeliverAttributionData(const Data& data);

    /// Forgets data and listeners (the marker file stays).
    static void Reset();
};

}  // namespace Platform
