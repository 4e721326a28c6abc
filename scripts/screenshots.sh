#!/usr/bin/env bash
# Takes the documentation screenshots with the app itself, headless and on a
# fixed time step, so every run gives the same pictures. Each shot plays an
# automation script of docs/screenshots/scripts/ on fresh stored settings and
# writes the frame at a fixed game time (--screenshot-at).
# Usage: scripts/screenshots.sh <build dir> [out dir, default docs/screenshots]
set -eu
build="${1:?usage: $0 <build dir> [out dir]}"
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${2:-$here/docs/screenshots}"
app="$build/app"
[[ -x "$app" ]] || { echo "screenshots: no app at $app (build the app target first)" >&2; exit 1; }
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [[ -z "${GAME_COOKED_DIR:-}" && -d "$build/content" ]]; then export GAME_COOKED_DIR="$build/content"; fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | options | game time of the frame
shots=(
  "xray-right|--scene GamePlay --set-int mLevelMax=10|0.6"
  "xray-wrong|--scene GamePlay --set-int mLevelMax=10|0.6"
  "search-sweep|--scene GamePlay --set-int mLevelMax=9|0.8"
  "settings-popup|--scene GamePlay --set-int mLevelMax=10|0.7"
  "draw-hint-1|--scene GamePlay --set-int mLevelMax=1|0.12"
  "draw-hint-2|--scene GamePlay --set-int mLevelMax=1|0.32"
  "draw-hint|--scene GamePlay --set-int mLevelMax=1|0.57"
  "unlock-after-reward|--set-int isFirt=0 --set-int mLevelMax=5 --ads-delay 0.1 --ads-fill 1 --ads-precache 0 --ads-video 1|8.0"
  "erase-win|--scene GamePlay --set-int mLevelMax=4|3.4"
  "search-win|--scene GamePlay --set-int mLevelMax=9|2.5"
  "xray-win|--scene GamePlay --set-int mLevelMax=10|1.5"
  "hint-hand-1|--scene GamePlay --set-int mLevelMax=7|1.0"
  "hint-hand|--scene GamePlay --set-int mLevelMax=7|3.4"
  "drag-tutorial|--scene GamePlay --set-int mLevelMax=2|1.2"
  "xray-tutorial-1|--scene GamePlay --set-int mLevelMax=10|1.0"
  "xray-tutorial|--scene GamePlay --set-int mLevelMax=10|1.6"
  "hand-pause-1|--scene GamePlay --set-int mLevelMax=10|1.0"
  "hand-pause|--scene GamePlay --set-int mLevelMax=10|1.6"
  "consent-popup|--consent-mode required|1.0"
  "privacy-entry|--scene GamePlay --set-int mLevelMax=10|1.2"
)
for shot in "${shots[@]}"; do
  IFS='|' read -r name options at <<<"$shot"
  script="$here/docs/screenshots/scripts/${name%-[0-9]}.txt"
  mkdir -p "$work/$name"
  # shellcheck disable=SC2086  # the options are words
  "$app" --headless --data-dir "$work/$name" --seed 1 --log-level error $options --script "$script" \
    --seconds "$at" --screenshot-at "$at" "$out/$name.png"
  echo "$out/$name.png"
done
