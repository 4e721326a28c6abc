#!/usr/bin/env bash
# Installs what is missing, builds, starts the backend on 127.0.0.1 (SQLite,
# see server-start.sh) and runs the game in a window pointed at it; the
# backend stops when the game exits. Any arguments go to the app (see the
# README for its options); GAME_NO_BACKEND=1 runs the game alone.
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
URL="$(scripts/server-start.sh "$DATA_DIR")"
trap 'scripts/server-stop.sh "$DATA_DIR"' EXIT
echo "backend: $URL (log: $DATA_DIR/gameserver.log)"
status=0
"$BUILD_DIR/app" --backend "$URL" "$@" || status=$?
exit $status
