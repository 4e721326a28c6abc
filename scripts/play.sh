#!/usr/bin/env bash
# Installs what is missing, builds, starts the backend on 127.0.0.1 (SQLite,
# see server-start.sh) with its operator console on a loopback port of its
# own, and runs the game in a window pointed at it; the backend stops when
# the game exits. The first run creates the console's operator "admin" and
# prints their password (once). Any arguments go to the app (see the README
# for its options); GAME_NO_BACKEND=1 runs the game alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR="${GAME_BUILD_DIR:-build}"
if [ "${GAME_NO_BACKEND:-0}" = "1" ]; then
  exec "$BUILD_DIR/app" "$@"
fi
DATA_DIR="${GAMESERVER_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/gameserver}"
export GAMESERVER_DATA_DIR="$DATA_DIR"
mkdir -p "$DATA_DIR"
# The console's first operator, only while there is none.
PASSWORD="$("$BUILD_DIR/server/gameserver-admin" --data-dir "$DATA_DIR" create-operator admin --role admin \
  --if-no-operators)"
URL="$(scripts/server-start.sh "$DATA_DIR" --admin-listen "127.0.0.1:${GAMESERVER_ADMIN_PORT:-0}" \
  --admin-port-file "$DATA_DIR/admin-port")"
trap 'scripts/server-stop.sh "$DATA_DIR"' EXIT
echo "backend: $URL (log: $DATA_DIR/gameserver.log)"
echo "console: http://127.0.0.1:$(cat "$DATA_DIR/admin-port")/admin/"
if [ -n "$PASSWORD" ]; then
  echo "console operator: admin, password $PASSWORD (shown only now)"
fi
status=0
"$BUILD_DIR/app" --backend "$URL" "$@" || status=$?
exit $status
