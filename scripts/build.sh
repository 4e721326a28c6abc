#!/usr/bin/env bash
# Configures and builds into ${GAME_BUILD_DIR:-build}; extra CMake flags in GAME_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${GAME_BUILD_DIR:-build}"
# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${GAME_BUILD_TYPE:-RelWithDebInfo}" ${GAME_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
