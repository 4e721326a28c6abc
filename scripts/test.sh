#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# GAME_CTEST_ARGS: more ctest options (CI leaves heavy suites out of the sanitizer runs).
# shellcheck disable=SC2086
ctest --test-dir "${GAME_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 600 ${GAME_CTEST_ARGS:-}
