#!/usr/bin/env bash
# The server's test suite again, on a throwaway PostgreSQL 15 + Redis (the
# scaled-out deployment), then a smoke run of the load benchmark there and on
# SQLite, and three servers behind nginx through faults (about a minute).
# Expects a normal (not sanitizer) build in ${GAME_BUILD_DIR:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${GAME_BUILD_DIR:-build}"
DIR="$(mktemp -d /tmp/gameserver-ci.XXXXXX)"
cleanup() {
  scripts/ci-servers.sh stop "$DIR" || true
  rm -rf "$DIR"
}
trap cleanup EXIT
scripts/ci-servers.sh start "$DIR"
set -a
# shellcheck disable=SC1091
source "$DIR/env"
set +a
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Every step runs even after a failure, so one CI log shows them all.
failed=()
for suite in server_tests serverscale_tests; do
  echo "== $suite on PostgreSQL + Redis =="
  "$BUILD/tests/$suite" --gtest_brief=1 || failed+=("$suite")
done
echo "== load benchmark smoke run (SQLite) =="
bench/server/load-bench.sh --smoke --build "$BUILD" || failed+=("bench on SQLite")
echo "== load benchmark smoke run (PostgreSQL + Redis) =="
bench/server/load-bench.sh --smoke --build "$BUILD" --storage "$GAMESERVER_TEST_STORAGE" \
  --redis "$GAMESERVER_TEST_REDIS" || failed+=("bench on PostgreSQL + Redis")
echo "== three servers behind nginx through faults =="
tests/serverscale/scale-out-faults.sh || failed+=("scale-out faults")
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
