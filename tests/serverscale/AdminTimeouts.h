#pragma once
#include "server/storage/PostgresConnection.h"

namespace GameServer {

// Making and dropping a database waits on the server's checkpoint: on a busy
// two-core machine that outlasts the statement time-out a request gets.
inline const PostgresTimeouts ADMIN_TIMEOUTS{30, 120000, 60000};

}  // namespace GameServer
