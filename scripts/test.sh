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

# Then the web build's suites (node, headless Chromium); GAME_TEST_WEB=0 leaves
# them out (CI's sanitizer runs, and its normal run, which takes them last).
if [ "${GAME_TEST_WEB:-1}" != 0 ]; then
  scripts/test-web.sh
fi
