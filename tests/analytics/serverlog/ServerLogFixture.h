#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analytics/ServerAnalytics.h"
#include "engine/core/World.h"
#include "tests/support/EventLogServer.h"
#include "tests/support/SdkSandbox.h"

/// A fresh install with a frame loop and the event-log routes on a local
/// server: empty data folder and settings, the server log as in a new
/// process, the backend address pointing at the server. Uploads are allowed
/// (player known, remote switch on) unless a test says otherwise.
class ServerLogFixture : public ::testing::Test {
protected:
    static constexpr int PLAYER_ID = 4711;

    void SetUp() override;
    void TearDown() override;

    /// Player registered (or not) and the remote switch on (or off).
    void AllowUploads(bool playerKnown, bool remoteSwitch);
    /// Steps frames until `done` holds (at most a few seconds).
    bool StepUntil(const std::function<bool()>& done);
    /// Steps `frames` frames, pausing briefly so answers can arrive.
    void StepFrames(int frames);

    /// The file of a channel, as text ("" when missing).
    std::string FileText(const char* channelFile) const;
    /// The file as JSON (an empty array for a lone line feed).
    nlohmann::ordered_json FileRecords(const char* channelFile) const;
    /// Writes a channel file as an earlier run would have left it.
    void WriteFile(const char* channelFile, const std::string& text) const;
    std::filesystem::path FilePath(const char* channelFile) const;

    static Analytics::DataGameplay Gameplay(int level,
                                            Analytics::GAMEPLAY_STATE state = Analytics::GAMEPLAY_STATE::WIN) {
        return {level, state};
    }
    static std::shared_future<bool> LogAd(const std::string& adId,
                                          Analytics::AdRequestType state = Analytics::AdRequestType::show);

    /// Frames at which each upload of `path` was started.
    std::vector<std::uint64_t> UploadFrames(const std::string& path) const;

    std::unique_ptr<SdkTest::SdkSandbox> sandbox;
    std::unique_ptr<Engine::World> world;
    std::unique_ptr<EventLogServer> server;
};
