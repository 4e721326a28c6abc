#!/usr/bin/env bash
# Runs console-test.js with the browser tools of tests/web ready; exits 77
# (skipped) where there is no Chromium and none can be installed, or no npm.
#   run-console-test.sh (--mock <console-web folder> | --server <desktop build folder>) [--screenshots <folder>]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [[ -z "${GAME_CHROMIUM:-}" && ! -x /usr/bin/chromium && $(id -u) -ne 0 ]]; then
  echo "console test skipped: no Chromium (apt-get install chromium)"
  exit 77
fi
if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
  echo "console test skipped: no node or npm (apt-get install npm)"
  exit 77
fi
if ! setup="$("$here/../setup-client.sh")"; then
  if [[ -z "${GAME_CHROMIUM:-}" && ! -x /usr/bin/chromium ]]; then
    echo "console test skipped: Chromium could not be installed"
    exit 77
  fi
  echo "console test: the browser tools could not be set up" >&2
  exit 1
fi
NODE_PATH="$setup/node_modules" exec node "$here/console-test.js" "$@"
