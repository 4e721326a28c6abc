/*
 * Finds the base address for web requests and joins relative targets to it. Set stores an explicit
 * address; Get prefers that, else reads the environment and then the config file once and keeps
 * the outcome. Each candidate passes through Accept, which returns it trimmed or as an empty
 * string, so empty means "no address" throughout. Resolve builds the final address from Get. One
 * mutex guards the shared state.
 */
#include "engine/web/BackendAddress.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/app/Application.h"
#include "engine/data/JsonLimits.h"
#include "engine/log/Debug.h"

namespace Engine {
namespace {

// An empty explicitAddress means none is set. An ambientAddress that holds an empty string differs
// from nullopt: the sources were read and gave nothing, so they are not read again until Reload.
struct AddressState {
    std::mutex mutex;
    std::string explicitAddress;
    std::optional<std::string> ambientAddress;  // environment or file; nullopt until read
};

// A function-local static is built on first use, with thread-safe initialisation, so callers need
// not care about static initialisation order.
AddressState& State() {
    static AddressState state;
    return state;
}

std::string Trim(std::string_view text) {
    // The cast matters because std::isspace is undefined for negative char values, which bytes
    // above 0x7F can be.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Only web addresses with a host are usable as a base; anything else would
// silently turn every request into a different protocol or a relative path.
bool IsUsableBase(std::string_view url) {
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (StartsWithNoCase(url, scheme) && url.size() > scheme.size() && url[scheme.size()] != '/') {
            return true;
        }
    }
    return false;
}

// The part between "://" and the first "/", "?" or "#".
std::string_view Authority(std::string_view url) {
    const std::size_t start = url.find("://");
    if (start == std::string_view::npos) return {};
    const std::string_view rest = url.substr(start + 3);
    // For "host:80/a@b" after the "://" this yields "host:80", so an "@" in a path is not taken
    // for a credential. Without a delimiter the whole rest is returned.
    return rest.substr(0, rest.find_first_of("/?#"));
}

// "" when the source gives nothing usable (logged when it gives something bad).
std::string Accept(std::string value, std::string_view source) {
    value = Trim(value);
    if (value.empty()) return {};
    const std::string prefix = "backend address from " + std::string(source) + " ignored: ";
    // Credentials would travel in every request and land in logs: refused,
    // and the value is not repeated in the log line.
    if (Authority(value).find('@') != std::string_view::npos) {
        Debug::LogWarning(prefix +
                          "it carries a user name or password (user:password@); "
                          "give the address without them");
        return {};
    }
    // Trim has removed the outer blanks, so this finds those inside the value. Bytes from 0x80 up
    // pass.
    const bool blankOrControl = std::any_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
    if (blankOrControl) {
        std::string shown = value;
        for (char& c : shown) {
            const auto byte = static_cast<unsigned char>(c);
            // A space is left as it is here; only control characters are replaced, which keeps the
            // warning on one line.
            if (byte < 0x20 || byte == 0x7F) c = '?';
        }
        Debug::LogWarning(prefix + "\"" + shown + "\" contains a space or a control character");
        return {};
    }
    if (!IsUsableBase(value)) {
        Debug::LogWarning(prefix + "\"" + value + "\" is not an http:// or https:// address with a host");
        return {};
    }
    return value;
}

std::string ReadConfigFile() {
    std::filesystem::path file;
    try {
        file = Application::PersistentDataPath() / BackendAddress::CONFIG_FILE_NAME;
    } catch (const std::exception& e) {
        Debug::LogWarning(std::string("backend address: no persistent data folder: ") + e.what());
        return {};
    }
    std::error_code ec;
    // The error_code overload returns false instead of throwing. A missing file is a normal case,
    // so it is skipped without a warning.
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Debug::LogWarning("backend address: cannot open " + file.string());
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const auto parsed = JsonLimits::Parse(text.str(), "backend address: " + file.string(), error);
    if (!parsed) {
        Debug::LogWarning(error + "; ignored");
        return {};
    }
    const nlohmann::json& json = *parsed;
    if (!json.is_object()) {
        Debug::LogWarning("backend address: " + file.string() + " is not a JSON object; ignored");
        return {};
    }
    const auto it = json.find("url");
    if (it == json.end() || !it->is_string()) {
        Debug::LogWarning("backend address: " + file.string() + " has no text member \"url\"; ignored");
        return {};
    }
    return Accept(it->get<std::string>(), file.string());
}

std::string ReadAmbient() {
    // An unset, blank or refused variable falls through to the file.
    if (const char* env = std::getenv(BackendAddress::ENVIRONMENT_VARIABLE)) {
        std::string fromEnv = Accept(env, BackendAddress::ENVIRONMENT_VARIABLE);
        if (!fromEnv.empty()) return fromEnv;
    }
    return ReadConfigFile();
}

}  // namespace

// A refused value arrives here as an empty string and so also removes an explicit address set
// earlier. Checking and logging are done before the lock is taken.
void BackendAddress::Set(std::string url) {
    std::string accepted = Accept(std::move(url), "the explicit setting");
    if (!accepted.empty()) Debug::Log("backend address: " + accepted);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.explicitAddress = std::move(accepted);
}

std::string BackendAddress::Get() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.explicitAddress.empty()) return state.explicitAddress;
    if (!state.ambientAddress) {
        // Runs under the lock, so threads that arrive together cause a single read. std::mutex is
        // not recursive: nothing called from here, logging included, may call back into Set, Get
        // or Reload.
        state.ambientAddress = ReadAmbient();
        if (!state.ambientAddress->empty()) Debug::Log("backend address: " + *state.ambientAddress);
    }
    return *state.ambientAddress;
}

// Leaves the explicit address alone, so while one is set Get keeps returning it.
void BackendAddress::Reload() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.ambientAddress.reset();
}

bool BackendAddress::HasScheme(std::string_view target) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), followed by "://"
    if (target.empty() || !std::isalpha(static_cast<unsigned char>(target[0]))) return false;
    for (std::size_t i = 1; i < target.size(); ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        if (c == ':') return target.substr(i).starts_with("://");
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

std::optional<std::string> BackendAddress::Resolve(const std::string& target, std::string& error) {
    if (HasScheme(target)) return target;
    std::string base = Get();
    if (base.empty()) {
        error = "no backend address for \"" + target + "\": use --backend URL, set " + ENVIRONMENT_VARIABLE +
                ", or put {\"url\": \"...\"} in " + CONFIG_FILE_NAME + " in the persistent data folder";
        return std::nullopt;
    }
    // Joining by example: "base/" and "/items" give "base/items", "base" and "items" also give
    // "base/items", and "base" and "?q=1" give "base?q=1". An empty target returns the base
    // unchanged. base.back() is valid because an empty base has already returned.
    const bool baseSlash = base.back() == '/';
    const bool targetSlash = !target.empty() && target.front() == '/';
    if (baseSlash && targetSlash) {
        base.pop_back();
    } else if (!baseSlash && !targetSlash && !target.empty() && target.front() != '?') {
        base.push_back('/');
    }
    return base + target;
}

}  // namespace Engine
