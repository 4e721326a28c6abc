#!/usr/bin/env bash
# Several servers behind nginx through four faults (bench/server/scale-out-faults.py):
# fails when an acknowledged write was lost or stored twice, or the drained
# server did not exit 0. Bounded to about a minute; starts its own
# PostgreSQL, Redis and nginx.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec timeout 150 python3 bench/server/scale-out-faults.py --build "${GAME_BUILD_DIR:-build}" "$@"
