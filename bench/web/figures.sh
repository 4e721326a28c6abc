#!/usr/bin/env bash
# Figures of the web build (transfer size, time to the first frame, frame
# time per level mode in headless Chromium): bench/web/figures.sh [build-web] [out.json]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build-web}"
exec "$here/tests/web/run.sh" figures.js "$build" "${2:-$build/web-figures.json}"
