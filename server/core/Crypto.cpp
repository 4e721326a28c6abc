/*
 * Produces random, SHA-256 and HMAC-SHA-256 values as lowercase hex, and compares strings in
 * constant time for equal lengths. The algorithm objects are shared by all threads and kept for
 * the life of the process, while each thread owns one HMAC context together with the key it was
 * set up with. Repeated calls with one key skip the keying step; a different key replaces the
 * state. OpenSSL failures surface as std::runtime_error, never as an empty or partial result.
 */
#include "server/core/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace GameServer::Crypto {
namespace {

std::string ToHex(const unsigned char* data, std::size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half of the byte first: 0xAF becomes "af".
        out.push_back(DIGITS[data[i] >> 4]);
        out.push_back(DIGITS[data[i] & 15]);
    }
    return out;
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("RAND_bytes failed");
    return ToHex(buffer.data(), bytes);
}

// OpenSSL 3 looks an algorithm up by name on every implicit use (HMAC(),
// EVP_sha256() in EVP_Digest), under a lock every thread shares: the
// algorithms are fetched once, and each thread keeps its keyed HMAC state.
namespace {

EVP_MD* Sha256() {
    // Initialised once even when threads race. A failed fetch leaves null for good, so every later
    // call throws too.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md) throw std::runtime_error("SHA-256 is not available");
    return md;
}

}  // namespace

std::string Sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, Sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return ToHex(digest, size);
}

namespace {

// One thread's keyed context and a copy of its key, which must always match. Copying is deleted
// because two owners would free the same context; the destructor runs at thread exit and wipes the
// key.
struct ThreadHmac {
    std::string key;
    EVP_MAC_CTX* context = nullptr;
    ThreadHmac() = default;
    ThreadHmac(const ThreadHmac&) = delete;
    ThreadHmac& operator=(const ThreadHmac&) = delete;
    ~ThreadHmac() {
        EVP_MAC_CTX_free(context);
        OPENSSL_cleanse(key.data(), key.size());
    }
};

EVP_MAC* Hmac() {
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac) throw std::runtime_error("HMAC is not available");
    return mac;
}

}  // namespace

std::string HmacSha256Hex(std::string_view key, std::string_view data) {
    thread_local ThreadHmac hmac;
    bool ready = false;
    if (hmac.context && hmac.key == key) {
        // Same key: the state keyed last time is reset and reused.
        ready = EVP_MAC_init(hmac.context, nullptr, 0, nullptr) == 1;
    } else {
        // Freeing null is allowed, so a thread's first call takes this path as well. The key bytes
        // are wiped before clear(), which would only reset the length.
        EVP_MAC_CTX_free(hmac.context);
        OPENSSL_cleanse(hmac.key.data(), hmac.key.size());
        hmac.key.clear();
        hmac.context = EVP_MAC_CTX_new(Hmac());
        char digestName[] = "SHA256";
        // Length 0 makes OpenSSL measure the digest name itself.
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                               OSSL_PARAM_construct_end()};
        ready = hmac.context &&
                EVP_MAC_init(hmac.context, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params) == 1;
        // The key is recorded only once the context is keyed with it, since a match is what
        // permits reuse.
        if (ready) hmac.key.assign(key);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    std::size_t size = 0;
    if (!ready || EVP_MAC_update(hmac.context, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
        EVP_MAC_final(hmac.context, digest, &size, sizeof(digest)) != 1) {
        // Dropping the context forces the next call on this thread to key a new one instead of
        // reusing a state left by the failure.
        EVP_MAC_CTX_free(hmac.context);
        hmac.context = nullptr;
        throw std::runtime_error("HMAC-SHA-256 failed");
    }
    return ToHex(digest, size);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so only equal lengths may
    // reach it. Its time does not depend on where the contents differ.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace GameServer::Crypto
