/*
 * Gives each server-log test a sandbox, a world and a local event-log server, and finds out when
 * uploads start by listening to the debug log. CaptureUploads, installed as the log's capture
 * sink, stores matching lines with the current frame number in a mutex-guarded list, which
 * UploadFrames later filters by path. That list and the analytics, remote-config and backend
 * settings outlive a single test, so SetUp and TearDown both reset shared state.
 */
#include "tests/analytics/serverlog/ServerLogFixture.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "analytics/serverlog/ChannelFile.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/web/BackendAddress.h"
#include "platform/remoteconfig/RemoteConfigService.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/remoteconfig/RemoteConfigManager.h"

namespace {
std::mutex uploadsMutex;
std::vector<std::pair<std::string, std::uint64_t>> uploads;  // (log line, frame)

// Keeps a line only if it starts with the prefix; the same words further in do not count. The text
// is copied because the view does not own it, and the frame is 0 when there is no current world.
void CaptureUploads(Engine::LogLevel, std::string_view line) {
    constexpr std::string_view PREFIX = "ServerAnalytics upload ";
    if (line.substr(0, PREFIX.size()) != PREFIX) return;
    Engine::World* world = Engine::World::CurrentOrNull();
    std::lock_guard lock(uploadsMutex);
    uploads.emplace_back(std::string(line), world ? world->FrameCount() : 0);
}
}  // namespace

void ServerLogFixture::SetUp() {
    Engine::MainThreadDispatcher::MarkMainThread();
    sandbox = std::make_unique<SdkTest::SdkSandbox>();
    world = std::make_unique<Engine::World>();
    Analytics::ServerAnalytics::ResetForTesting();
    Analytics::ChannelFile::FailAtForTesting(Analytics::ChannelFile::Step::None);
    server = std::make_unique<EventLogServer>();
    Engine::BackendAddress::Set(server->BaseUrl());
    {
        std::lock_guard lock(uploadsMutex);
        uploads.clear();
    }
    // Installed after the list is emptied, so the new test starts counting from nothing.
    Engine::Debug::SetCaptureSink(&CaptureUploads);
    AllowUploads(true, true);
}

void ServerLogFixture::TearDown() {
    // Unhooked first, so that nothing logged during the teardown below lands in the list.
    Engine::Debug::SetCaptureSink(nullptr);
    Analytics::ChannelFile::FailAtForTesting(Analytics::ChannelFile::Step::None);
    Analytics::ServerAnalytics::ResetForTesting();
    ZendrikSDK::RemoteConfigManager::Reset();
    ZendrikSDK::RemoteConfigManager::Service().SetDefaults({});
    Engine::BackendAddress::Set("");
    // Server, world and sandbox go in the reverse of the order in which SetUp made them.
    server.reset();
    Engine::MainThreadDispatcher::Clear();
    world.reset();
    sandbox.reset();
}

// The two conditions are set independently. Passing false for the player only lowers the
// game-services flag here; this method does not erase the id that SetUp's own call has already
// stored.
void ServerLogFixture::AllowUploads(bool playerKnown, bool remoteSwitch) {
    using ZendrikSDK::RemoteConfigManager;
    RemoteConfigManager::isFirebaseInitialized.store(true);
    RemoteConfigManager::Service().SetDefaults({{RemoteConfigManager::ENABLE_SERVER_ANALYTICS, remoteSwitch}});
    if (playerKnown) {
        ZendrikSDK::CorvanePlayerPrefs::PlayerId(PLAYER_ID);
        Analytics::ServerAnalytics::isGameServicesInitialized(true);
    } else {
        Analytics::ServerAnalytics::isGameServicesInitialized(false);
    }
}

// Tests the condition before the first step, so one that already holds costs no frame. The limit
// is ten seconds of real time, looked at between frames only, and the short sleep lets other
// threads get on.
bool ServerLogFixture::StepUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        world->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The pause makes real time pass as well: 20 frames take at least 40 ms.
void ServerLogFixture::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        world->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::filesystem::path ServerLogFixture::FilePath(const char* channelFile) const {
    return std::filesystem::path(Analytics::ServerAnalytics::LOG_SERVICE_PATH() + channelFile);
}

std::string ServerLogFixture::FileText(const char* channelFile) const {
    // Logging returns before the disk is written, so without this wait the text could lack the
    // latest records.
    Analytics::ServerAnalytics::WaitForWrites();
    std::ifstream in(FilePath(channelFile), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

nlohmann::ordered_json ServerLogFixture::FileRecords(const char* channelFile) const {
    const std::string text = FileText(channelFile);
    // A missing file also ends up here, as empty text. Anything else must be valid JSON, or parse
    // throws and the test fails.
    if (text == "\n" || text.empty()) return nlohmann::ordered_json::array();
    return nlohmann::ordered_json::parse(text);
}

void ServerLogFixture::WriteFile(const char* channelFile, const std::string& text) const {
    std::filesystem::create_directories(FilePath(channelFile).parent_path());
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // on return; earlier content is replaced.
    std::ofstream(FilePath(channelFile), std::ios::binary) << text;
}

std::shared_future<bool> ServerLogFixture::LogAd(const std::string& adId, Analytics::AdRequestType state) {
    return Analytics::ServerAnalytics::LogAnalyticsAds(adId, "appodeal", "standin", Analytics::AdType::inter, state,
                                                       0.25, "USD");
}

std::vector<std::uint64_t> ServerLogFixture::UploadFrames(const std::string& path) const {
    std::lock_guard lock(uploadsMutex);
    std::vector<std::uint64_t> frames;
    // The colon closes the path: "ads" does not match a line holding "ads2:". What stands before
    // the path is not checked.
    for (const auto& [line, frame] : uploads)
        if (line.find(path + ":") != std::string::npos) frames.push_back(frame);
    return frames;
}
