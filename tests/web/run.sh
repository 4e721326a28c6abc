#!/usr/bin/env bash
# Runs one of this folder's node scripts with the browser tools ready
# (setup-client.sh): run.sh SCRIPT.js [arguments...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
script="${1:?usage: $0 SCRIPT.js [arguments...]}"
shift
modules="$("$here/setup-client.sh")/node_modules"
NODE_PATH="$modules" exec node "$here/$script" "$@"
