#!/usr/bin/env bash
# Makes the browser test's tools ready: Debian's Chromium, and the pinned npm
# packages of package-lock.json (playwright-core, which drives that Chromium
# and never downloads one, pixelmatch and a PNG codec)
# in the web cache folder, never in the source tree. Prints the folder that
# holds node_modules. Installs only what is missing; a changed lock file
# reinstalls.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cache="${GAME_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/onelinepuzzle-web}"
dir="$cache/npm"

if [[ ! -x /usr/bin/chromium ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "web test: /usr/bin/chromium is missing (apt-get install chromium)" >&2
    exit 1
  fi
  echo "web test: installing chromium" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q chromium >&2 ||
    { apt-get update -q >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y -q chromium >&2; }
fi
command -v npm >/dev/null || { echo "web test: npm is missing (apt-get install npm)" >&2; exit 1; }

mkdir -p "$dir"
if ! cmp -s "$here/package-lock.json" "$dir/package-lock.json" || [[ ! -d "$dir/node_modules/playwright-core" ]]; then
  echo "web test: installing the npm client into $dir" >&2
  cp "$here/package.json" "$here/package-lock.json" "$dir/"
  (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >&2)
fi
echo "$dir"
