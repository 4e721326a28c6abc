#pragma once
#include <stdexcept>
#include <string>

namespace GameServer {

/// A refusal a handler raises: answered as {"error": message} with `status`.
struct ApiError : std::runtime_error {
    int status;
    int retryAfter = 0;    ///< seconds, for 429
    long long limit = -1;  ///< bytes, for 413
    ApiError(int status, const std::string& message) : std::runtime_error(message), status(status) {}
};

}  // namespace GameServer
