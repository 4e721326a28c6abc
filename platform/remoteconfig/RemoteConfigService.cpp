/*
 * Moves configuration values through one shared State: a fetch fills `fetched`, activation moves
 * that into `active` and onto disk, and a read looks in `active` first and in `defaults` second.
 * Fetch picks its source on the calling thread, loads it on a worker or through a web request, and
 * hands the outcome to Finish, which stores it and reports. Background work holds its own pointer
 * to State, not to the service. One mutex guards State; activation writes its file under it, while
 * completions run after it is released.
 */
#include "platform/remoteconfig/RemoteConfigService.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/log/Debug.h"
#include "engine/threading/WorkerPool.h"
#include "engine/web/BackendAddress.h"
#include "engine/web/WebRequest.h"
#include "platform/remoteconfig/RemoteConfigPayload.h"

namespace Platform {
namespace {

using Values = std::map<std::string, std::string>;

std::optional<Values> ParseValues(const std::string& text, const std::string& origin) {
    return RemoteConfigPayload::Parse(text, origin);
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte past the limit is enough for the parser to refuse it by its size.
    std::string text(RemoteConfigPayload::MAX_BYTES + 1, '\0');
    // A file shorter than the buffer sets the end and fail bits, which is normal here, so only
    // bad() counts as an error and gcount() gives the real length. A file of 20 bytes comes back
    // as 20 bytes; one of 3 MB comes back as 1048577, which Parse refuses.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

struct RemoteConfigService::State {
    mutable std::mutex mutex;
    std::filesystem::path fixedFolder;
    std::filesystem::path configFile;
    Values defaults;
    // Optional, because a fetched empty object differs from no fetch: activating it clears the
    // active values.
    std::optional<Values> fetched;  // not yet activated
    Values active;
    bool activeLoaded = false;
    // Empty until a fetch succeeds. The steady clock keeps the cache age right when the system
    // time is changed.
    std::optional<std::chrono::steady_clock::time_point> lastFetch;

    std::filesystem::path ValuesFile() const {
        const std::filesystem::path folder =
            fixedFolder.empty() ? Engine::Application::PersistentDataPath() : fixedFolder;
        return folder / VALUES_FILE_NAME;
    }

    // Caller holds the mutex.
    void EnsureLoaded() {
        if (activeLoaded) return;
        // Set before the read, so a missing or unreadable file is tried once and not again on
        // every GetValue.
        activeLoaded = true;
        const std::filesystem::path file = ValuesFile();
        std::error_code ec;
        // No file is the normal state before the first activation, so it is not logged.
        if (!std::filesystem::exists(file, ec)) return;
        const auto text = ReadFile(file);
        if (!text) {
            Engine::Debug::LogWarning("RemoteConfigService: cannot read " + file.string() + "; no active values");
            return;
        }
        if (auto values = ParseValues(*text, file.string())) {
            active = std::move(*values);
        } else {
            Engine::Debug::LogWarning("RemoteConfigService: active values in " + file.string() +
                                      " are unreadable; starting without them");
        }
    }

    // Caller holds the mutex. Written beside the target and renamed over it,
    // so a crash leaves either the old values or the new ones.
    void StoreActive() const {
        const std::filesystem::path file = ValuesFile();
        std::error_code ec;
        // An error here is not checked, because opening the file below then fails and is reported
        // there.
        std::filesystem::create_directories(file.parent_path(), ec);
        const std::filesystem::path tmp = file.string() + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            // Every value is written as a JSON string, so the text "true" is read back as the same
            // text.
            out << nlohmann::json(active).dump(2);
            // Flushed before the check, so a write that fails only when the buffer is emptied, as
            // on a full disk, is noticed before the old file is replaced.
            out.flush();
            if (!out) {
                Engine::Debug::LogError("RemoteConfigService: cannot write " + tmp.string() +
                                        "; activated values will not survive a restart");
                // The old file is untouched, and the new values still apply in memory for this
                // process.
                return;
            }
        }
        // The stream is closed by the end of its block, which matters on platforms that refuse to
        // rename an open file.
        std::filesystem::rename(tmp, file, ec);
        if (ec) {
            Engine::Debug::LogError("RemoteConfigService: cannot replace " + file.string() + ": " + ec.message());
            std::filesystem::remove(tmp, ec);
        }
    }

    // Caller holds the mutex.
    bool ActivateLocked() {
        // Has to come before `active` is replaced. Otherwise the next GetValue would load the file
        // over the new values, and after a failed store that file would hold the old ones.
        EnsureLoaded();
        if (!fetched) return false;
        active = std::move(*fetched);
        // Moving out of an optional leaves it engaged. Without the reset a second Activate would
        // return true and put a moved-from map in place of the active values.
        fetched.reset();
        StoreActive();
        return true;
    }

    static void Finish(const std::shared_ptr<State>& self, std::optional<Values> values, const FetchCallback& onDone) {
        // Taken before `values` is moved from. A failure leaves `fetched` and `lastFetch` alone,
        // so it neither loses earlier values nor counts as fresh for the cache. When fetches
        // overlap, the last one to succeed wins.
        const bool success = values.has_value();
        if (success) {
            std::lock_guard lock(self->mutex);
            self->fetched = std::move(*values);
            self->lastFetch = std::chrono::steady_clock::now();
        }
        // Called after the lock is released, so the callback may call Activate or GetValue on the
        // same service.
        if (onDone) onDone(success ? RemoteConfigFetchStatus::Success : RemoteConfigFetchStatus::Failure);
    }
};

RemoteConfigService& RemoteConfigService::Instance() {
    static RemoteConfigService instance;
    return instance;
}

RemoteConfigService::RemoteConfigService(std::filesystem::path dataFolder) : state(std::make_shared<State>()) {
    state->fixedFolder = std::move(dataFolder);
}

RemoteConfigService::~RemoteConfigService() = default;

void RemoteConfigService::SetDefaults(const std::map<std::string, RemoteConfigDefault>& defaults) {
    Values texts;
    // Converted before locking to keep the locked part short. The whole map is replaced, so a key
    // missing from the new defaults is gone.
    for (const auto& [key, value] : defaults) texts[key] = RemoteConfigValue::ToText(value);
    std::lock_guard lock(state->mutex);
    state->defaults = std::move(texts);
}

void RemoteConfigService::Fetch(std::chrono::seconds cacheExpiration, FetchCallback onDone) {
    std::filesystem::path file;
    bool cached = false;
    {
        std::lock_guard lock(state->mutex);
        // With an expiration of 3600 seconds and a success 100 seconds ago, the fetch reports
        // Success without touching a source. The values may have been activated already, so
        // Activate can still return false afterwards.
        cached = cacheExpiration.count() > 0 && state->lastFetch &&
                 std::chrono::steady_clock::now() - *state->lastFetch < cacheExpiration;
        file = state->configFile;
    }
    if (cached) {
        // The answer is known here, yet it goes through a worker so that `onDone` runs on the same
        // kind of thread on every path.
        Engine::WorkerPool::Run([onDone = std::move(onDone)] {
            if (onDone) onDone(RemoteConfigFetchStatus::Success);
        });
        return;
    }
    if (file.empty()) {
        // A variable that is set but empty counts as unset, and the choice moves on to the
        // backend.
        if (const char* env = std::getenv(CONFIG_FILE_ENVIRONMENT_VARIABLE); env && *env) file = env;
    }
    if (!file.empty()) {
        Engine::WorkerPool::Run([self = state, file, onDone = std::move(onDone)] {
            std::optional<Values> values;
            if (auto text = ReadFile(file)) {
                values = ParseValues(*text, file.string());
            } else {
                Engine::Debug::LogWarning("RemoteConfigService: cannot read the config file " + file.string());
            }
            // An unreadable file and a refused payload both arrive as nullopt and end as Failure.
            State::Finish(self, std::move(values), onDone);
        });
        return;
    }
    if (!Engine::BackendAddress::Get().empty()) {
        Engine::WebRequest request("GET", BACKEND_PATH);
        request.SetRequestHeader("Accept", "application/json");
        // One backend serves several games: name ours, as every SDK request does.
        request.SetRequestHeader("pn", Engine::Application::Identifier());
        request.SetRequestHeader("p", "1");
        // The answer arrives on the main thread; the completion goes on to a worker.
        request.Send(
            [self = state, onDone = std::move(onDone)](long code, std::string error, std::string body) mutable {
                std::optional<Values> values;
                // Only 200 is accepted. The log prefers the request's own error text and falls
                // back to the status number when there is none.
                if (code != 200) {
                    Engine::Debug::LogWarning("RemoteConfigService: fetch from " + std::string(BACKEND_PATH) +
                                              " failed: " + (error.empty() ? "status " + std::to_string(code) : error));
                } else {
                    values = ParseValues(body, std::string("answer of ") + BACKEND_PATH);
                }
                // The inner lambda is mutable so that `values` can be moved on; in a const one the
                // move would turn into a copy.
                Engine::WorkerPool::Run([self, values = std::move(values), onDone = std::move(onDone)]() mutable {
                    State::Finish(self, std::move(values), onDone);
                });
            });
        return;
    }
    Engine::Debug::LogWarning(std::string("RemoteConfigService: nothing to fetch from (no config file, ") +
                              CONFIG_FILE_ENVIRONMENT_VARIABLE + " unset, no backend address)");
    Engine::WorkerPool::Run([onDone = std::move(onDone)] {
        if (onDone) onDone(RemoteConfigFetchStatus::Failure);
    });
}

bool RemoteConfigService::Activate() {
    std::lock_guard lock(state->mutex);
    return state->ActivateLocked();
}

void RemoteConfigService::ActivateAsync(ActivateCallback onDone) {
    Engine::WorkerPool::Run([self = state, onDone = std::move(onDone)] {
        bool activated = false;
        {
            std::lock_guard lock(self->mutex);
            // The lock ends with this block, before `onDone` runs, so the callback can read values
            // without a deadlock.
            activated = self->ActivateLocked();
        }
        if (onDone) onDone(activated);
    });
}

RemoteConfigValue RemoteConfigService::GetValue(const std::string& key) const {
    std::lock_guard lock(state->mutex);
    // May read the file on the first call. This works in a const method because constness covers
    // the pointer, not the State behind it.
    state->EnsureLoaded();
    // Presence decides, not content: a remote value of "" is answered as Remote and hides a
    // default of "5".
    if (auto it = state->active.find(key); it != state->active.end())
        return RemoteConfigValue(it->second, RemoteConfigSource::Remote);
    if (auto it = state->defaults.find(key); it != state->defaults.end())
        return RemoteConfigValue(it->second, RemoteConfigSource::Default);
    return RemoteConfigValue();
}

void RemoteConfigService::SetConfigFile(std::filesystem::path file) {
    std::lock_guard lock(state->mutex);
    // Takes effect with the next Fetch; one already running has copied its path.
    state->configFile = std::move(file);
}

void RemoteConfigService::ReloadFromDisk() {
    std::lock_guard lock(state->mutex);
    state->defaults.clear();
    state->fetched.reset();
    state->active.clear();
    // Nothing is read here. The next GetValue or activation loads the file, and a path given to
    // SetConfigFile is kept.
    state->activeLoaded = false;
    state->lastFetch.reset();
}

}  // namespace Platform
