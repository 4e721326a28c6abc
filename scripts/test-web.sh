#!/usr/bin/env bash
# The web build's tests: builds build-web/ (scripts/web.sh installs what is
# missing and keeps its C libraries cached), then runs the window-free suites
# under node and the game in headless Chromium, whose frame is compared with
# the desktop build's (so the desktop build comes first: scripts/test.sh).
# GAME_WEB_CMAKE_ARGS passes CMake options to the web build (CI: unity files).
set -euo pipefail
cd "$(dirname "$0")/.."
desktop="$(realpath "${GAME_BUILD_DIR:-build}")"
GAME_WEB_COOKED_FROM="$desktop" \
  GAME_WEB_CMAKE_ARGS="${GAME_WEB_CMAKE_ARGS:-} -DGAME_DESKTOP_BUILD=$desktop" scripts/web.sh
ctest --test-dir "${GAME_WEB_BUILD_DIR:-build-web}" -L web -j "$(nproc)" --output-on-failure --timeout 600
