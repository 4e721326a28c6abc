#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game in a window.
# Any arguments go to the app (see the README for its options).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec "${GAME_BUILD_DIR:-build}/app" "$@"
