#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace GameServer {

/// Operators' passwords as argon2id hashes in the encoded form
/// ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"), each with its own random
/// salt and the parameters it was made with, so stronger parameters later
/// still verify older hashes. At most a few hashes are computed at once: each
/// takes MEMORY_KIB of memory.
class PasswordHasher {
public:
    static constexpr std::uint32_t MEMORY_KIB = 19 * 1024;
    static constexpr std::uint32_t ITERATIONS = 2;
    static constexpr std::uint32_t LANES = 1;
    /// Longer passwords are refused before any hashing (it would only cost time).
    static constexpr std::size_t MAX_PASSWORD_BYTES = 1024;

    /// Throws std::runtime_error when hashing fails (out of memory).
    static std::string Hash(std::string_view password);
    /// True when `password` matches `encoded`; the comparison takes the same
    /// time wherever the first difference lies. A malformed `encoded` never matches.
    static bool Verify(std::string_view encoded, std::string_view password);
    /// Costs what a Verify of a real hash costs, and never matches: the answer
    /// for a name nobody has, so its failure takes as long as a wrong password.
    static void VerifyNothing(std::string_view password);
    /// A new random password: 20 letters and digits from an alphabet without
    /// look-alikes (over 110 bits).
    static std::string RandomPassword();
};

}  // namespace GameServer
