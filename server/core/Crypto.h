#pragma once
#include <string>
#include <string_view>

namespace GameServer::Crypto {

/// `bytes` bytes from the system's secure generator, as lower-case hex.
std::string RandomHex(std::size_t bytes);
/// Lower-case hex SHA-256 of `data`.
std::string Sha256Hex(std::string_view data);
/// Lower-case hex HMAC-SHA-256 of `data` under `key`.
std::string HmacSha256Hex(std::string_view key, std::string_view data);
/// Compares without leaking the position of the first difference.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace GameServer::Crypto
