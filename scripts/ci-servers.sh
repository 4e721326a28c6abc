#!/usr/bin/env bash
# Throwaway PostgreSQL 15 and Redis on free loopback ports, for the server
# test suite and the benchmark. Installs nothing.
#
#   scripts/ci-servers.sh start DIR   starts both under DIR, writes DIR/env
#   scripts/ci-servers.sh stop DIR    stops both (safe to call twice)
#
# DIR/env holds shell assignments a caller can source:
#   GAMESERVER_TEST_KEY_FILE=DIR/server.key (the secret key all servers share)
#   GAMESERVER_TEST_STORAGE=postgresql://postgres@127.0.0.1:PORT/gameserver
#   GAMESERVER_TEST_REDIS=redis://127.0.0.1:PORT
set -euo pipefail

PG_BIN="${PG_BIN:-/usr/lib/postgresql/15/bin}"

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

# A port nothing listens on right now; the server binds it a moment later.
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

# Runs a command as the postgres user when we are root (initdb refuses root).
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start() {
  local dir="$1"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  local pgData="$dir/pg/data" pgSock="$dir/pg/sock" pgLog="$dir/pg/log"
  mkdir -p "$pgData" "$pgSock" "$pgLog" "$dir/redis"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres:postgres "$dir/pg"
    # mktemp folders are private to root; postgres must reach its own below.
    chmod a+x "$dir"
  fi

  local pgPort redisPort i attempt
  if ! as_pg "$PG_BIN/initdb" -D "$pgData" -A trust -U postgres >"$pgLog/initdb.log" 2>&1; then
    echo "initdb failed:" >&2
    cat "$pgLog/initdb.log" >&2
    exit 1
  fi
  # A port found free may be taken a moment later: try a few.
  for attempt in 1 2 3 4 5; do
    pgPort="$(free_port)"
    if as_pg "$PG_BIN/pg_ctl" -w -D "$pgData" -l "$pgLog/server.log" \
      -o "-p $pgPort -c listen_addresses=127.0.0.1 -k $pgSock -c max_connections=300" start >/dev/null; then
      break
    fi
    if [ "$attempt" -eq 5 ]; then
      echo "postgres did not start:" >&2
      cat "$pgLog/server.log" >&2
      exit 1
    fi
  done
  as_pg "$PG_BIN/createdb" -h 127.0.0.1 -p "$pgPort" -U postgres gameserver

  for attempt in 1 2 3 4 5; do
    redisPort="$(free_port)"
    redis-server --bind 127.0.0.1 --port "$redisPort" --save "" --appendonly no \
      --daemonize no --dir "$dir/redis" >"$dir/redis/redis.log" 2>&1 &
    echo $! >"$dir/redis/redis.pid"
    for i in $(seq 1 100); do
      if redis-cli -h 127.0.0.1 -p "$redisPort" ping 2>/dev/null | grep -q PONG; then
        break 2
      fi
      grep -q "Failed listening" "$dir/redis/redis.log" && break  # port taken meanwhile
      sleep 0.05
    done
    kill "$(cat "$dir/redis/redis.pid")" 2>/dev/null || true
    if [ "$attempt" -eq 5 ]; then
      echo "redis did not start:" >&2
      cat "$dir/redis/redis.log" >&2
      exit 1
    fi
  done

  # One secret key for every server on the shared database (it keeps the key's fingerprint).
  (umask 077 && od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$dir/server.key")
  {
    echo "GAMESERVER_TEST_KEY_FILE=$dir/server.key"
    echo "GAMESERVER_TEST_STORAGE=postgresql://postgres@127.0.0.1:$pgPort/gameserver"
    echo "GAMESERVER_TEST_REDIS=redis://127.0.0.1:$redisPort"
  } >"$dir/env"
  cat "$dir/env"
}

stop() {
  local dir="$1"
  [ -d "$dir" ] || return 0
  dir="$(cd "$dir" && pwd)"
  if [ -f "$dir/redis/redis.pid" ]; then
    local pid i
    pid="$(cat "$dir/redis/redis.pid")"
    if kill "$pid" 2>/dev/null; then
      # Wait until it is gone, so the caller may remove the folder.
      for i in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
      done
    fi
    rm -f "$dir/redis/redis.pid"
  fi
  if [ -f "$dir/pg/data/postmaster.pid" ]; then
    as_pg "$PG_BIN/pg_ctl" -w -D "$dir/pg/data" -m fast stop >/dev/null || true
  fi
}

[ $# -eq 2 ] || usage
case "$1" in
  start) start "$2" ;;
  stop) stop "$2" ;;
  *) usage ;;
esac
