#!/usr/bin/env bash
# Starts the backend (build/server/gameserver) on 127.0.0.1 with its SQLite
# default in a data folder, provisions the game's package id and board 1
# and prints the base address once it listens. Stop it with server-stop.sh.
#   scripts/server-start.sh [DATA_DIR] [extra gameserver options...]
# DATA_DIR defaults to $GAMESERVER_DATA_DIR, else ~/.local/share/gameserver.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${GAME_BUILD_DIR:-build}"
DATA_DIR="${1:-${GAMESERVER_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/gameserver}}"
[ $# -gt 0 ] && shift
SERVER="$BUILD_DIR/server/gameserver"
[ -x "$SERVER" ] || { echo "server-start: $SERVER is not built (scripts/build.sh)" >&2; exit 1; }
PACKAGE_ID="$(sed -n 's/^GAME_PACKAGE_ID:STRING=//p' "$BUILD_DIR/CMakeCache.txt")"
mkdir -p "$DATA_DIR"
PID_FILE="$DATA_DIR/gameserver.pid"
if [ -f "$PID_FILE" ] && kill -0 "$(cat "$PID_FILE")" 2>/dev/null; then
  echo "http://127.0.0.1:$(cat "$DATA_DIR/port")"
  exit 0
fi
# A config file of the local run: the game, its board 1, and the event-log
# switch of its remote configuration on (set only while the key is missing).
CONFIG="$DATA_DIR/gameserver.json"
if [ ! -f "$CONFIG" ]; then
  printf '{"games": [{"packageId": "%s", "boards": [1], "remoteConfig": {"enable_server_analytics": "true"}}]}\n' \
    "$PACKAGE_ID" >"$CONFIG"
fi
rm -f "$DATA_DIR/port"
"$SERVER" --config "$CONFIG" --listen 127.0.0.1 --port "${GAMESERVER_PORT:-0}" --port-file "$DATA_DIR/port" \
  --data-dir "$DATA_DIR" "$@" >>"$DATA_DIR/gameserver.log" 2>&1 &
echo $! >"$PID_FILE"
for _ in $(seq 1 200); do
  if [ -s "$DATA_DIR/port" ]; then
    echo "http://127.0.0.1:$(cat "$DATA_DIR/port")"
    exit 0
  fi
  if ! kill -0 "$(cat "$PID_FILE")" 2>/dev/null; then break; fi
  sleep 0.05
done
echo "server-start: the server did not start; see $DATA_DIR/gameserver.log" >&2
tail -n 5 "$DATA_DIR/gameserver.log" >&2 || true
rm -f "$PID_FILE"
exit 1
