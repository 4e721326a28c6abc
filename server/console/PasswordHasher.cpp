/*
 * Makes and checks argon2id password hashes and draws random passwords. Hash and Verify each hold
 * one of four process-wide slots while the library works, so a fifth caller blocks until one is
 * free. The encoded text carries its own salt and parameters, which is why Verify needs nothing
 * but that text and the password. Both refuse an overlong password before taking a slot: Hash
 * throws, Verify answers false.
 */
#include "server/console/PasswordHasher.h"

#include <argon2.h>
#include <openssl/rand.h>

#include <semaphore>
#include <stdexcept>
#include <vector>

namespace GameServer {
namespace {

constexpr std::size_t SALT_BYTES = 16;
constexpr std::size_t HASH_BYTES = 32;
constexpr std::string_view PASSWORD_ALPHABET = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr std::size_t PASSWORD_LENGTH = 20;

// Bounds the memory hashing takes when many log-ins arrive at once.
std::counting_semaphore<4>& HashSlots() {
    static std::counting_semaphore<4> slots(4);
    return slots;
}

// Gives the slot back on every way out of the scope, exceptions included; copying is deleted
// because a copy would release a slot it never acquired.
struct SlotGuard {
    SlotGuard() { HashSlots().acquire(); }
    ~SlotGuard() { HashSlots().release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
};

void RandomBytes(unsigned char* out, std::size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) != 1) throw std::runtime_error("the random generator failed");
}

}  // namespace

std::string PasswordHasher::Hash(std::string_view password) {
    if (password.size() > MAX_PASSWORD_BYTES) throw std::runtime_error("password too long");
    unsigned char salt[SALT_BYTES];
    RandomBytes(salt, sizeof salt);
    // The library's length counts the closing NUL, so the result can be read back as a C string.
    std::vector<char> encoded(argon2_encodedlen(ITERATIONS, MEMORY_KIB, LANES, SALT_BYTES, HASH_BYTES, Argon2_id));
    int result = 0;
    {
        SlotGuard slot;
        result = argon2id_hash_encoded(ITERATIONS, MEMORY_KIB, LANES, password.data(), password.size(), salt,
                                       sizeof salt, HASH_BYTES, encoded.data(), encoded.size());
    }
    if (result != ARGON2_OK) throw std::runtime_error(std::string("argon2id failed: ") + argon2_error_message(result));
    return std::string(encoded.data());
}

bool PasswordHasher::Verify(std::string_view encoded, std::string_view password) {
    if (password.size() > MAX_PASSWORD_BYTES || !encoded.starts_with("$argon2id$")) return false;
    // A string_view need not end in NUL, but the library reads the hash as a C string.
    const std::string text(encoded);
    SlotGuard slot;
    // The library decodes the parameters and salt from the text and compares in constant time.
    return argon2id_verify(text.c_str(), password.data(), password.size()) == ARGON2_OK;
}

void PasswordHasher::VerifyNothing(std::string_view password) {
    // A hash of a random password nobody knows, made once, with today's parameters.
    static const std::string decoy = Hash(RandomPassword());
    (void)Verify(decoy, password);
}

std::string PasswordHasher::RandomPassword() {
    std::string password;
    // Rejection sampling keeps every letter equally likely.
    const unsigned limit = 256 - 256 % PASSWORD_ALPHABET.size();
    // The alphabet has 56 letters, so the limit is 256 - 32 = 224 and each letter comes from
    // exactly four byte values. Byte 223 gives index 55, the last one; 224 to 255 are skipped, and
    // another 32 bytes are drawn if the password is still short.
    while (password.size() < PASSWORD_LENGTH) {
        unsigned char bytes[32];
        RandomBytes(bytes, sizeof bytes);
        for (unsigned char b : bytes) {
            if (b >= limit || password.size() == PASSWORD_LENGTH) continue;
            password += PASSWORD_ALPHABET[b % PASSWORD_ALPHABET.size()];
        }
    }
    return password;
}

}  // namespace GameServer
