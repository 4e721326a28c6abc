#!/usr/bin/env bash
# Load and latency benchmark of the operator console, loopback only.
#
#   bench/console/console-bench.sh [--build DIR] [--players N] [--days D] [--seed S]
#                                  [--storage URL] [--no-sqlite] [--requests N] [--keep]
#
# For each storage: seeds a fresh game with N synthetic players over D days
# (gameserver-admin seed-synthetic; default 100,000 over 60) and times the
# load, then starts gameserver with --admin-listen, creates a viewer
# (gameserver-admin create-operator), logs in and prints p50/p95/max of every
# panel route over --requests requests each (default 300) with varying
# parameters. A route the server does not have is reported "missing"; the
# load is measured all the same.
# Storages: a fresh SQLite data folder (unless --no-sqlite), and PostgreSQL
# at --storage URL or $GAMESERVER_TEST_STORAGE when set (a fresh database is
# created beside the named one when psql can, else a fresh game id is used).
# --keep leaves the data folders (printed) for a look in the console.
# Targets: the load under 5 minutes, every panel under 200 ms at p95.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$ROOT/build"
PLAYERS=100000
DAYS=60
SEED=42
PG_URL="${GAMESERVER_TEST_STORAGE:-}"
SQLITE=1
REQUESTS=300
KEEP=0

while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD="$2"; shift ;;
    --players) PLAYERS="$2"; shift ;;
    --days) DAYS="$2"; shift ;;
    --seed) SEED="$2"; shift ;;
    --storage) PG_URL="$2"; shift ;;
    --no-sqlite) SQLITE=0 ;;
    --requests) REQUESTS="$2"; shift ;;
    --keep) KEEP=1 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

SERVER="$BUILD/server/gameserver"
ADMIN="$BUILD/server/gameserver-admin"
for exe in "$SERVER" "$ADMIN"; do
  [ -x "$exe" ] || { echo "missing $exe: build first" >&2; exit 1; }
done
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }

WORK="$(mktemp -d /tmp/console-bench.XXXXXX)"
SERVER_PID=""
CREATED_DB=""
CREATED_FROM=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    kill -TERM "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  fi
  if [ "$KEEP" -eq 0 ]; then
    if [ -n "$CREATED_DB" ]; then
      psql "$CREATED_FROM" -qc "DROP DATABASE IF EXISTS $CREATED_DB" >/dev/null 2>&1 || true
    fi
    rm -rf "$WORK"
  else
    echo "kept: $WORK ${CREATED_DB:+(and database $CREATED_DB)}"
  fi
}
trap cleanup EXIT

free_port() {
  local port
  while :; do
    # Below the kernel's ephemeral range, so no outgoing connection holds it.
    port=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.1f", b - a}'; }

SUMMARY=()

# bench NAME STORAGE_URL DATA_DIR
bench() {
  local name="$1" storage="$2" data="$3"
  local game="bench.console.$(date +%s).$$"
  local args=(--storage "$storage" --data-dir "$data")
  mkdir -p "$data"
  # A shared database keeps its key's fingerprint: seed and serve with that key.
  if [ -n "${GAMESERVER_TEST_KEY_FILE:-}" ] && [ "${storage#sqlite:}" = "$storage" ]; then
    cp "$GAMESERVER_TEST_KEY_FILE" "$data/server.key"
  fi
  echo "== $name: seeding $PLAYERS players over $DAYS days (seed $SEED)"
  local started
  started="$(now)"
  "$ADMIN" "${args[@]}" seed-synthetic --game "$game" --players "$PLAYERS" --days "$DAYS" --seed "$SEED" \
    | tee "$WORK/seed-$name.txt"
  local load_s
  load_s="$(since "$started")"
  local counts
  counts="$(tail -1 "$WORK/seed-$name.txt")"
  echo "$name: load took $load_s s"
  SUMMARY+=("$name: load $load_s s ($counts)")

  local port_file="$WORK/port-$name" admin_port
  admin_port="$(free_port)"
  "$SERVER" "${args[@]}" --port 0 --port-file "$port_file" --admin-listen "127.0.0.1:$admin_port" \
    --log-level warn --no-access-log --drain-seconds 0 >"$WORK/server-$name.log" 2>&1 &
  SERVER_PID=$!
  local i up=0
  for i in $(seq 1 600); do
    if [ -s "$port_file" ] && (exec 3<>"/dev/tcp/127.0.0.1/$admin_port") 2>/dev/null; then
      up=1
      break
    fi
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ "$up" -eq 0 ]; then
    echo "$name: the server has no console listener (--admin-listen): every panel missing" >&2
    sed -n '1,5p' "$WORK/server-$name.log" >&2
    kill -TERM "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
    SUMMARY+=("$name: panels missing (no console listener)")
    return 0
  fi

  local operator="bench$$" created password
  if created="$("$ADMIN" "${args[@]}" create-operator "$operator" --role viewer 2>&1)"; then
    # The one-time password: the word after "password", else the output's last word.
    password="$(printf '%s\n' "$created" | sed -n 's/.*[Pp]assword[^A-Za-z0-9]*[:=]\{0,1\} *\([^ ]*\).*/\1/p' | tail -1)"
    [ -n "$password" ] || password="$(printf '%s\n' "$created" | awk 'NF {w = $NF} END {print w}')"
  else
    echo "$name: create-operator failed: every panel missing" >&2
    printf '%s\n' "$created" | sed -n '1,3p' >&2
    SUMMARY+=("$name: panels missing (no create-operator)")
    kill -TERM "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
    return 0
  fi
  echo "$name: operator $operator, password $password"
  local db="$storage"
  python3 "$HERE/panel-latency.py" --base "http://127.0.0.1:$admin_port" --db "$db" --game "$game" \
    --name "$operator" --password "$password" --requests "$REQUESTS" --seed "$SEED" | tee "$WORK/panels-$name.txt" \
    || SUMMARY+=("$name: the latency run failed (see above)")
  kill -TERM "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}

if [ "$SQLITE" -eq 1 ]; then
  bench sqlite "sqlite:$WORK/sqlite/gameserver.sqlite" "$WORK/sqlite"
fi
if [ -n "$PG_URL" ]; then
  PG_TARGET="$PG_URL"
  # A fresh database beside the named one, when we may create one.
  if command -v psql >/dev/null; then
    fresh="console_bench_$$"
    if psql "$PG_URL" -qc "CREATE DATABASE $fresh" >/dev/null 2>&1; then
      CREATED_DB="$fresh"
      CREATED_FROM="$PG_URL"
      PG_TARGET="${PG_URL%/*}/$fresh"
    fi
  fi
  bench postgresql "$PG_TARGET" "$WORK/postgresql"
fi

echo
echo "== summary"
for line in "${SUMMARY[@]}"; do echo "$line"; done
