#!/usr/bin/env bash
# Stops a backend started by server-start.sh: SIGTERM (it finishes the
# requests in flight and stores what is queued), then waits for it to exit.
#   scripts/server-stop.sh [DATA_DIR]
set -euo pipefail
DATA_DIR="${1:-${GAMESERVER_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/gameserver}}"
PID_FILE="$DATA_DIR/gameserver.pid"
[ -f "$PID_FILE" ] || exit 0
PID="$(cat "$PID_FILE")"
if kill -0 "$PID" 2>/dev/null; then
  kill -TERM "$PID"
  for _ in $(seq 1 400); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$PID" 2>/dev/null; then
    echo "server-stop: $PID did not stop within 20 s; killing it" >&2
    kill -KILL "$PID"
  fi
fi
rm -f "$PID_FILE" "$DATA_DIR/port"
