#!/usr/bin/env bash
# Autoplays a sample of every chapter headless, one level per run on fresh
# stored settings: every 25th level and each chapter's last level.
# Usage: scripts/autoplay-sample.sh <build dir>
set -u
build="${1:?usage: $0 <build dir>}"
app="$build/app"
if [[ ! -x "$app" ]]; then
  echo "autoplay-sample: no app at $app (build the app target first)" >&2
  exit 1
fi
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# The cooked art of that build folder, unless the caller chose one.
if [[ -z "${GAME_COOKED_DIR:-}" && -d "$build/content" ]]; then export GAME_COOKED_DIR="$build/content"; fi

samples() {  # chapter count
  local chapter=$1 count=$2 n
  for ((n = 25; n <= count; n += 25)); do echo "$chapter $n"; done
  if ((count % 25 != 0)); then echo "$chapter $count"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
played=0
while read -r chapter level; do
  data="$work/$chapter-$level"
  mkdir -p "$data"
  if ! out=$("$app" --headless --autoplay --chapter "$chapter" --from "$level" --to "$level" \
      --data-dir "$data" --log-level error 2>&1); then
    echo "autoplay-sample: FAILED $chapter level $level" >&2
    echo "$out" >&2
    exit 1
  fi
  played=$((played + 1))
done < <(samples Max 600; samples Cheating 50; samples Human 25; samples Circle 25; samples Around 20)
echo "autoplay-sample: $played levels won"
