// The console's log-in pieces on their own: password hashes, the log-in
// throttle, what a config entry may hold, the listener address, the page's folder.
#include <argon2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "server/console/ConfigRules.h"
#include "server/console/ConsoleFiles.h"
#include "server/console/LoginThrottle.h"
#include "server/console/PasswordHasher.h"
#include "server/core/ServerOptions.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

// Hashes one random password twice. Both results must verify although they differ, so a check has
// to go through Verify, which reads the salt from the encoded text; comparing two Hash results
// would not work.
TEST(PasswordHasherTest, HashesCarryTheirOwnSaltAndParametersAndVerifyOnlyTheirPassword) {
    const std::string password = PasswordHasher::RandomPassword();
    const std::string first = PasswordHasher::Hash(password);
    const std::string second = PasswordHasher::Hash(password);
    EXPECT_TRUE(first.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << first;
    EXPECT_NE(first, second) << "each hash has its own salt";
    EXPECT_EQ(first.find(password), std::string::npos);
    EXPECT_TRUE(PasswordHasher::Verify(first, password));
    EXPECT_TRUE(PasswordHasher::Verify(second, password));

    // Picks a last character that is sure to differ: a password ending in 'a' now ends in 'b', and
    // one with another ending now ends in 'a'.
    std::string flipped = password;
    flipped.back() = flipped.back() == 'a' ? 'b' : 'a';
    // The digest is the last field of the encoded form, so this swap leaves the kind, parameters
    // and salt intact.
    std::string tamperedHash = first;
    tamperedHash.back() = tamperedHash.back() == 'A' ? 'B' : 'A';
    // Each pair is an encoded hash and the password tried on it. Malformed hashes must give false
    // as well, since an exception would fail the test. The last pair is one byte over the length
    // limit.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {first, flipped},
        {first, ""},
        {first, password + "x"},
        {tamperedHash, password},
        {"", password},
        {"plain text", password},
        {"$argon2i$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaA", password},  // another argon2 kind
        {"$argon2id$v=19$m=19456,t=2,p=1$$", password},
        {first, std::string(PasswordHasher::MAX_PASSWORD_BYTES + 1, 'a')},
    };
    // The tried password is cut to 30 characters so that the oversized one doesn't flood the
    // failure message.
    for (const auto& [encoded, tried] : refused)
        EXPECT_FALSE(PasswordHasher::Verify(encoded, tried)) << encoded << " / " << tried.substr(0, 30);
}

TEST(PasswordHasherTest, AHashMadeWithOtherParametersStillVerifies) {
    // The encoded hash says what it was made with: stronger defaults later keep old hashes working.
    const std::string salt = "saltsaltsaltsalt";
    // Room enough: 30 characters of prefix, 22 for the 16-byte salt in base64, a '$', 43 for the
    // 32-byte digest and the closing NUL make 97.
    char encoded[128];
    // The call takes passes, memory in KiB and lanes, while the text lists memory first: 1, 4096,
    // 2 becomes m=4096,t=1,p=2. The assert stops the test before an unfilled buffer is read.
    ASSERT_EQ(argon2id_hash_encoded(1, 4096, 2, "older", 5, salt.data(), salt.size(), 32, encoded, sizeof encoded),
              ARGON2_OK);
    EXPECT_TRUE(std::string(encoded).starts_with("$argon2id$v=19$m=4096,t=1,p=2$")) << encoded;
    EXPECT_TRUE(PasswordHasher::Verify(encoded, "older"));
    EXPECT_FALSE(PasswordHasher::Verify(encoded, "newer"));
}

TEST(PasswordHasherTest, RandomPasswordsAreLongAndUnambiguous) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string password = PasswordHasher::RandomPassword();
        ASSERT_EQ(password.size(), 20u);
        for (char c : password) {
            // The cast matters because isalnum is undefined for a negative char.
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << password;
            EXPECT_EQ(std::string("0O1lI").find(c), std::string::npos) << password;
        }
        seen.insert(password);
    }
    // The set drops duplicates, so a single repeated password would leave fewer than 200.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(LoginThrottleTest, FiveFailuresLockTheNameAndTheAddressUntilTheyLeaveTheWindow) {
    LoginThrottle throttle;
    // The throttle is handed the time in seconds with each call, so the test moves through the
    // window without sleeping.
    const std::int64_t t0 = 1'000'000;
    // Failures land one second apart from t0, and the one at t0 + 4 below reaches the limit. The
    // distinct times let them leave the window one by one.
    for (int i = 0; i < LoginThrottle::MAX_FAILURES - 1; ++i) throttle.Failed("alice", "10.0.0.1", t0 + i);
    EXPECT_EQ(throttle.WaitSeconds("alice", "10.0.0.1", t0 + 10), 0) << "four failures still allow a try";
    throttle.Failed("alice", "10.0.0.1", t0 + 4);

    struct Case {
        std::string name, address;
        std::int64_t at;
        bool locked;
    };
    const std::int64_t window = LoginThrottle::WINDOW_SECONDS;
    // Name and address are counted separately, and either one at the limit is enough to lock. The
    // last row is the final second in which the failure at t0 still counts.
    const std::vector<Case> cases = {
        {"alice", "10.0.0.1", t0 + 5, true},
        {"ALICE", "10.0.0.9", t0 + 5, true},  // the name, from anywhere, in any case
        {"bob", "10.0.0.1", t0 + 5, true},    // the address, for any name
        {"bob", "10.0.0.9", t0 + 5, false},   // neither
        {"alice", "10.0.0.1", t0 + window - 1, true},
    };
    for (const auto& c : cases) {
        const int wait = throttle.WaitSeconds(c.name, c.address, c.at);
        EXPECT_EQ(wait > 0, c.locked) << c.name << " " << c.address << " at +" << (c.at - t0);
        if (c.locked) {
            EXPECT_LE(wait, window);
        }
    }
    // The oldest failure leaves at t0 + window, and 5 seconds have passed. The address is a fresh
    // one, so the wait comes from the name alone.
    EXPECT_EQ(throttle.WaitSeconds("alice", "10.0.0.9", t0 + 5), window - 5) << "Retry-After: until one leaves";

    // A success clears the name, not the address that failed.
    throttle.Succeeded("alice");
    EXPECT_EQ(throttle.WaitSeconds("alice", "10.0.0.9", t0 + 6), 0);
    // A name with no failures isolates the address, whose five failures survive alice's success.
    EXPECT_GT(throttle.WaitSeconds("carol", "10.0.0.1", t0 + 6), 0);
    // The first failure leaves the window: one more try.
    EXPECT_EQ(throttle.WaitSeconds("carol", "10.0.0.1", t0 + window), 0);
}

TEST(ConfigRulesTest, KeysAndValuesAreCheckedForSyntaxLengthEncodingAndControls) {
    struct Case {
        std::string key, value;
        bool valid;
    };
    // Each refused row breaks only the key or only the value, so it shows which rule caught it.
    // The NUL row passes its length of 5, as the literal would otherwise end at the NUL. Among the
    // byte sequences, c0 af is a two-byte form of '/', ed a0 80 encodes U+D800, and f4 90 80 80
    // encodes U+110000, just past the last code point.
    const std::vector<Case> cases = {
        {"enable_server_analytics", "true", true},
        {"a.b-c_9", "", true},
        {std::string(ConfigRules::MAX_KEY_BYTES, 'k'), std::string(ConfigRules::MAX_VALUE_BYTES, 'v'), true},
        {"k", "Grüße, 日本 🎉 {\"json\": [1, 2]}", true},
        {"", "v", false},
        {std::string(ConfigRules::MAX_KEY_BYTES + 1, 'k'), "v", false},
        {"has space", "v", false},
        {"slash/key", "v", false},
        {"ключ", "v", false},
        {"k", std::string(ConfigRules::MAX_VALUE_BYTES + 1, 'v'), false},
        {"k", "line\nbreak", false},
        {"k", "tab\there", false},
        {"k", std::string("nul\0x", 5), false},
        {"k", "del\x7f", false},
        {"k", "c1 \xc2\x85 next-line", false},
        {"k", "broken \xc3", false},
        {"k", "overlong \xc0\xaf", false},
        {"k", "surrogate \xed\xa0\x80", false},
        {"k", "beyond \xf4\x90\x80\x80", false},
        {"k", "stray \x80", false},
    };
    for (const auto& c : cases) {
        const bool valid = !ConfigRules::KeyProblem(c.key) && !ConfigRules::ValueProblem(c.value);
        EXPECT_EQ(valid, c.valid) << "key \"" << c.key.substr(0, 20) << "\" value \"" << c.value.substr(0, 30) << "\"";
    }
}

TEST(HostPortTest, ListenerAddressesNeedAPortAndBracketsForIPv6) {
    struct Case {
        std::string text;
        bool valid;
        std::string address;
        int port;
    };
    // Port 0 is accepted and 65535 is the top. An IPv6 address without brackets is refused because
    // its last colon could belong to the address or the port. 0000080 is refused although its
    // value would be in range.
    const std::vector<Case> cases = {
        {"127.0.0.1:8081", true, "127.0.0.1", 8081},
        {"localhost:0", true, "localhost", 0},
        {"[::1]:65535", true, "::1", 65535},
        {"0.0.0.0:80", true, "0.0.0.0", 80},
        {"127.0.0.1", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {":8080", false, "", 0},
        {"::1:8080", false, "", 0},
        {"[::1:8080", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:80a", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},
        {"127.0.0.1:0000080", false, "", 0},
    };
    for (const auto& c : cases) {
        auto parsed = ParseHostPort(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        // Refused texts have no address or port to compare, and reading an empty optional would be
        // undefined.
        if (!parsed) continue;
        EXPECT_EQ(parsed->address, c.address) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
    }
}

TEST(ConsoleFilesTest, ServesTheFolderUnderAdminAndSaysSoWhenItIsMissing) {
    const auto folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("console-files");
    std::filesystem::create_directories(folder / "js");
    // The temporary stream closes at the end of the statement, so the content is on disk before a
    // request reads it.
    std::ofstream(folder / "index.html") << "<!doctype html><title>console</title>";
    std::ofstream(folder / "js" / "app.js") << "console.log(1)";
    auto get = [](const ConsoleFiles& files, const std::string& path, const std::string& method = "GET") {
        HttpRequest request;
        request.method = method;
        request.path = path;
        return files.Serve(request);
    };
    {
        ConsoleFiles files(folder);
        auto page = get(files, "/admin/");
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(page.body, "<!doctype html><title>console</title>");
        auto script = get(files, "/admin/js/app.js");
        EXPECT_EQ(script.status, 200);
        EXPECT_EQ(script.contentType, "text/javascript; charset=utf-8");
        EXPECT_EQ(get(files, "/admin/missing.js").status, 404);
        // The parent step is refused as a bad request, not looked up and reported as missing.
        EXPECT_EQ(get(files, "/admin/../index.html").status, 400);
        EXPECT_EQ(get(files, "/admin/", "POST").status, 405);
    }
    {
        // This subfolder is never created. Construction must still succeed, and the problem shows
        // up only in the answer to a request.
        ConsoleFiles missing(folder / "not-built");
        auto page = get(missing, "/admin/");
        EXPECT_EQ(page.status, 503);
        EXPECT_NE(page.body.find("not built"), std::string::npos) << page.body;
        EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    }
    // The checks above are all EXPECT, so a mismatch doesn't return early and skip this cleanup.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace GameServer
