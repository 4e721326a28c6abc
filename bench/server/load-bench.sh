#!/usr/bin/env bash
# Load benchmark of the game server, loopback only, bounded in time.
#
#   bench/server/load-bench.sh [--smoke] [--build DIR] [--storage URL] [--redis URL]
#                              [--threads N] [--workers N] [--duration S]
#
# In one run it reports requests/s and p99 latency of
#   (a) a leaderboard fetch around a random player on a 1,000,000-entry board,
#   (b) the same on a 1,000-entry board,
#   (c) a throwaway nginx answering a static 200,
#   (d) event-log ingestion records/s beside a raw batched insert of the same
#       records into the same storage,
# and checks: fetch at 1M within 2x the latency at 1k, fetch at least 0.5x
# nginx's requests/s, ingestion at least 0.5x the raw insert rate.
# Without --storage it runs on a fresh SQLite file; with a PostgreSQL URL (and
# --redis) it runs there (the database is shared: a fresh game id is used).
# --smoke: a small board and one-second runs, for CI; figures are printed but
# never fail the run. Exit status 1 means the harness itself failed.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$ROOT/build"
SMOKE=0
STORAGE=""
REDIS=""
THREADS=4
WORKERS=0
DURATION=10
BIG=1000000
SMALL=1000
BATCH=50

while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) SMOKE=1 ;;
    --build) BUILD="$2"; shift ;;
    --storage) STORAGE="$2"; shift ;;
    --redis) REDIS="$2"; shift ;;
    --threads) THREADS="$2"; shift ;;
    --workers) WORKERS="$2"; shift ;;
    --duration) DURATION="$2"; shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [ "$SMOKE" -eq 1 ]; then
  BIG=20000
  DURATION=1
fi

SERVER="$BUILD/server/gameserver"
SEED="$BUILD/bench/server/gameserver-load-seed"
for exe in "$SERVER" "$SEED"; do
  [ -x "$exe" ] || { echo "missing $exe: build first" >&2; exit 1; }
done
for tool in wrk nginx; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install wrk nginx)" >&2; exit 1; }
done

WORK="$(mktemp -d /tmp/gameserver-bench.XXXXXX)"
SERVER_PID=""
NGINX_PID=""
FAULTS=0
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    kill -TERM "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  fi
  if [ -n "$NGINX_PID" ]; then
    kill -QUIT "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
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

# Latency text from wrk ("812.00us", "1.20ms", "2.01s") in milliseconds.
to_ms() {
  awk -v v="$1" 'BEGIN {
    n = v + 0
    if (v ~ /us$/) n = n / 1000
    else if (v ~ /ms$/) n = n
    else if (v ~ /m$/) n = n * 60000
    else if (v ~ /s$/) n = n * 1000
    printf "%.3f", n
  }'
}

# run_wrk NAME URL [LUA ARGS...]: sets RPS, P99_MS and BAD (non-2xx plus socket errors).
run_wrk() {
  local name="$1" url="$2"
  shift 2
  local out="$WORK/wrk-$name.txt"
  local args=(-t2 -c32 "-d${DURATION}s" --latency --timeout 5s)
  if [ $# -gt 0 ]; then
    local lua="$1"
    shift
    args+=(-s "$lua" "$url" -- "$@")
  else
    args+=("$url")
  fi
  # An unmeasured run first, so caches and connections are warm for every case alike.
  local warm=("${args[@]}")
  warm[2]="-d$(( DURATION > 5 ? DURATION / 5 : 1 ))s"
  wrk "${warm[@]}" >/dev/null 2>&1 || true
  wrk "${args[@]}" >"$out" 2>&1 || { cat "$out" >&2; return 1; }
  RPS="$(awk '/^Requests\/sec:/ {print $2}' "$out")"
  P99_MS="$(to_ms "$(awk '$1 == "99%" {print $2}' "$out")")"
  BAD="$(awk '/Non-2xx or 3xx responses:/ {n += $NF} /Socket errors:/ {gsub(",", ""); n += $4 + $6 + $8 + $10} END {print n + 0}' "$out")"
  REFUSED="$(awk '/Non-2xx or 3xx responses:/ {n += $NF} END {print n + 0}' "$out")"
  TOTAL="$(awk '/requests in/ {print $1}' "$out")"
  # Any refusal is a fault; a few broken connections (read errors) are noise
  # of a loaded machine, not a reason to fail, unless they pass 1%.
  if [ "$REFUSED" -gt 0 ] || [ $((BAD * 100)) -gt "${TOTAL:-0}" ]; then
    FAULTS=$((FAULTS + 1))
  fi
  if [ -z "$RPS" ]; then
    cat "$out" >&2
    return 1
  fi
  if [ "$BAD" -gt 0 ]; then
    grep -E "Socket errors|Non-2xx|answered" "$out" >&2 || true
  fi
}

# --- (c) nginx serving a static 200, as many workers as the server has threads
NGINX_DIR="$WORK/nginx"
mkdir -p "$NGINX_DIR/logs" "$NGINX_DIR/tmp"
start_nginx() {
  NGINX_PORT="$(free_port)"
  cat >"$NGINX_DIR/nginx.conf" <<EOF
daemon off;
worker_processes $THREADS;
pid $NGINX_DIR/nginx.pid;
error_log $NGINX_DIR/logs/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $NGINX_DIR/tmp/body;
  proxy_temp_path $NGINX_DIR/tmp/proxy;
  fastcgi_temp_path $NGINX_DIR/tmp/fastcgi;
  uwsgi_temp_path $NGINX_DIR/tmp/uwsgi;
  scgi_temp_path $NGINX_DIR/tmp/scgi;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    location / { default_type application/json; return 200 '{"ok":true}'; }
  }
}
EOF
  nginx -p "$NGINX_DIR" -c "$NGINX_DIR/nginx.conf" -e "$NGINX_DIR/logs/error.log" &
  NGINX_PID=$!
  local i
  for i in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$NGINX_PORT") 2>/dev/null && return 0
    grep -q "bind() to" "$NGINX_DIR/logs/error.log" 2>/dev/null && break  # port taken meanwhile
    sleep 0.05
  done
  kill -QUIT "$NGINX_PID" 2>/dev/null || true
  wait "$NGINX_PID" 2>/dev/null || true
  NGINX_PID=""
  : >"$NGINX_DIR/logs/error.log"
  return 1
}
# A port found free may be taken a moment later: try a few.
for attempt in 1 2 3; do
  start_nginx && break
  [ "$attempt" -eq 3 ] && { echo "nginx did not start" >&2; cat "$NGINX_DIR/logs/error.log" >&2; exit 1; }
done
run_wrk nginx "http://127.0.0.1:$NGINX_PORT/"
NGINX_RPS="$RPS"; NGINX_P99="$P99_MS"
kill -QUIT "$NGINX_PID"; wait "$NGINX_PID" 2>/dev/null || true; NGINX_PID=""

# --- seeding: storage written directly in bulk, never through HTTP
GAME="bench.load.$(date +%s).$$"
if [ -z "$STORAGE" ]; then
  STORAGE="sqlite:$WORK/bench.sqlite"
fi
SERVER_ARGS=(--storage "$STORAGE" --data-dir "$WORK/data")
# A shared database keeps its key's fingerprint: seed and serve with that key.
if [ -n "${GAMESERVER_TEST_KEY_FILE:-}" ] && [ "${STORAGE#sqlite:}" = "$STORAGE" ]; then
  mkdir -p "$WORK/data"
  cp "$GAMESERVER_TEST_KEY_FILE" "$WORK/data/server.key"
fi
[ -n "$REDIS" ] && SERVER_ARGS+=(--redis "$REDIS")
mkdir -p "$WORK/data"
SEED_START=$(date +%s.%N)
"$SEED" seed "${SERVER_ARGS[@]}" --game "$GAME" --board 1 --entries "$BIG" --sample 2000 \
  --players-out "$WORK/players-big.txt"
"$SEED" seed "${SERVER_ARGS[@]}" --game "$GAME" --board 2 --entries "$SMALL" --sample 1000 \
  --players-out "$WORK/players-small.txt"
SEED_S=$(awk -v a="$SEED_START" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')

# --- the server, limits lifted so the benchmark measures work, not refusals
PORT_FILE="$WORK/port"
"$SERVER" "${SERVER_ARGS[@]}" --port 0 --port-file "$PORT_FILE" --threads "$THREADS" --workers "$WORKERS" --drain-seconds 0 \
  --game "$GAME" --rate-register 0 --rate-player 0 --log-level warn --no-access-log \
  >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for i in $(seq 1 600); do
  [ -s "$PORT_FILE" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || { echo "server exited:" >&2; cat "$WORK/server.log" >&2; exit 1; }
  [ "$i" -eq 600 ] && { echo "server did not listen" >&2; cat "$WORK/server.log" >&2; exit 1; }
  sleep 0.1
done
BASE="http://127.0.0.1:$(cat "$PORT_FILE")"

HERE="$(cd "$(dirname "$0")" && pwd)"
run_wrk fetch-big "$BASE" "$HERE/fetch.lua" "$WORK/players-big.txt" 1 "$GAME"
BIG_RPS="$RPS"; BIG_P99="$P99_MS"; BIG_BAD="$BAD"
run_wrk fetch-small "$BASE" "$HERE/fetch.lua" "$WORK/players-small.txt" 2 "$GAME"
SMALL_RPS="$RPS"; SMALL_P99="$P99_MS"; SMALL_BAD="$BAD"
run_wrk ingest "$BASE" "$HERE/ingest.lua" "$WORK/players-small.txt" "$GAME" "$BATCH"
INGEST_RPS="$RPS"; INGEST_P99="$P99_MS"; INGEST_BAD="$BAD"
INGEST_RECORDS=$(awk -v r="$INGEST_RPS" -v b="$BATCH" 'BEGIN {printf "%.0f", r * b}')

kill -TERM "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; SERVER_PID=""

# The same records, same batch size, straight into the same storage.
RAW_COUNT=$(awk -v r="$INGEST_RECORDS" -v d="$DURATION" 'BEGIN {n = r * d; if (n < 5000) n = 5000; if (n > 2000000) n = 2000000; printf "%d", n}')
RAW_RECORDS="$("$SEED" raw-insert "${SERVER_ARGS[@]}" --game "$GAME" --records "$RAW_COUNT" --batch "$BATCH" \
  --players-in "$WORK/players-small.txt")"

verdict() { # verdict OK-EXPRESSION
  if awk "BEGIN {exit !($1)}"; then echo "met"; else echo "MISSED"; fi
}
LAT_RATIO=$(awk -v a="$BIG_P99" -v b="$SMALL_P99" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
NGINX_RATIO=$(awk -v a="$BIG_RPS" -v b="$NGINX_RPS" 'BEGIN {printf "%.2f", a / b}')
INGEST_RATIO=$(awk -v a="$INGEST_RECORDS" -v b="$RAW_RECORDS" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')

echo
echo "gameserver load benchmark ($([ "$SMOKE" -eq 1 ] && echo smoke || echo full)); storage ${STORAGE%%:*}$([ -n "$REDIS" ] && echo " + redis"), $THREADS server threads, wrk -t2 -c32 -d${DURATION}s"
echo "seeded $BIG + $SMALL entries in ${SEED_S}s"
printf "%-34s %12s %10s %8s\n" "case" "req/s" "p99 ms" "errors"
printf "%-34s %12.0f %10.3f %8d\n" "(a) fetch, $BIG-entry board" "$BIG_RPS" "$BIG_P99" "$BIG_BAD"
printf "%-34s %12.0f %10.3f %8d\n" "(b) fetch, $SMALL-entry board" "$SMALL_RPS" "$SMALL_P99" "$SMALL_BAD"
printf "%-34s %12.0f %10.3f %8d\n" "(c) nginx static 200" "$NGINX_RPS" "$NGINX_P99" 0
printf "%-34s %12.0f %10.3f %8d\n" "(d) ingestion, $BATCH records/batch" "$INGEST_RPS" "$INGEST_P99" "$INGEST_BAD"
printf "%-34s %12s records/s\n" "(d) ingestion" "$INGEST_RECORDS"
printf "%-34s %12s records/s\n" "(d) raw batched insert" "$RAW_RECORDS"
echo "targets:"
echo "  fetch p99 at $BIG <= 2x at $SMALL:   ratio $LAT_RATIO  $(verdict "$LAT_RATIO <= 2")"
echo "  fetch req/s >= 0.5x nginx:       ratio $NGINX_RATIO  $(verdict "$NGINX_RATIO >= 0.5")"
echo "  ingestion >= 0.5x raw insert:    ratio $INGEST_RATIO  $(verdict "$INGEST_RATIO >= 0.5")"
if [ "$FAULTS" -gt 0 ]; then
  echo "requests were refused or failed during the run; the server log ends:" >&2
  tail -20 "$WORK/server.log" >&2
  exit 1
fi
