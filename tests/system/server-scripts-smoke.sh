#!/usr/bin/env bash
# scripts/server-start.sh and scripts/server-stop.sh on a throwaway data
# folder: the backend comes up on loopback with the game provisioned, a
# second start finds it running, and the stop ends it cleanly.
#   tests/system/server-scripts-smoke.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
export GAME_BUILD_DIR="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/server-scripts-XXXXXX")"
cleanup() {
  # Only the server these scripts started here, by its pid.
  if [ -f "$data/gameserver.pid" ]; then kill -KILL "$(cat "$data/gameserver.pid")" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT
fail() { echo "server-scripts-smoke: $*" >&2; tail -n 20 "$data/gameserver.log" >&2 || true; exit 1; }

package="$(sed -n 's/^GAME_PACKAGE_ID:STRING=//p' "$GAME_BUILD_DIR/CMakeCache.txt")"
url="$(scripts/server-start.sh "$data")"
case "$url" in http://127.0.0.1:[0-9]*) ;; *) fail "start printed '$url'" ;; esac
pid="$(cat "$data/gameserver.pid")"
kill -0 "$pid" 2>/dev/null || fail "no server process $pid"

status="$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 "$url/healthz")"
[ "$status" = 200 ] || fail "GET /healthz answered $status"
config="$(curl -s --max-time 5 -H "pn: $package" "$url/v1/config/remote")"
case "$config" in *'"enable_server_analytics":"true"'*) ;; *) fail "remote config is '$config'" ;; esac

# A second start finds the running server and starts no other.
[ "$(scripts/server-start.sh "$data")" = "$url" ] || fail "a second start printed another address"
[ "$(cat "$data/gameserver.pid")" = "$pid" ] || fail "a second start replaced the server"

stopped="$(scripts/server-stop.sh "$data" 2>&1)" || fail "stop failed: $stopped"
case "$stopped" in *"did not stop"*) fail "the stop had to kill the server" ;; esac
if kill -0 "$pid" 2>/dev/null; then fail "server $pid still runs after the stop"; fi
[ ! -e "$data/gameserver.pid" ] && [ ! -e "$data/port" ] || fail "stop left the pid or port file"
grep -q "gameserver stopped" "$data/gameserver.log" || fail "the log has no graceful stop"
status="$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 "$url/healthz" || true)"
[ "$status" = 000 ] || fail "the address still answers ($status) after the stop"
# Stopping a stopped server is a no-op.
scripts/server-stop.sh "$data" || fail "a second stop failed"
echo "server-scripts-smoke: ok"
