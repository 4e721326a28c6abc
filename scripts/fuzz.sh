#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz in a clang build folder of their
# own and runs them all at the same time, each for a bounded time, from the
# committed seed corpus. Fails when any target finds a crash, a leak or a
# time-out; the input that did it is left in <build>/fuzz-run/<target>/.
# Usage: scripts/fuzz.sh [SECONDS_EACH]   (default 30)
# Environment: GAME_FUZZ_BUILD_DIR (default build-fuzz), GAME_FUZZ_JOBS (default 6),
# GAME_FUZZ_CMAKE_ARGS (more CMake flags, e.g. CI's unity build and linker).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
dir="${GAME_FUZZ_BUILD_DIR:-build-fuzz}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Line tables are all a crash report needs (file and line of each frame).
# shellcheck disable=SC2086
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DGAME_FUZZ=ON -DGAME_BUILD_TESTS=OFF -DGAME_BUILD_BENCH=OFF -DGAME_DEBUG_INFO=lines "${launcher[@]}" \
  ${GAME_FUZZ_CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" --target fuzz_all -j "${GAME_FUZZ_JOBS:-6}"

mapfile -t targets < <(grep -v '^$' "$dir/fuzz-targets.txt")
declare -A pids
for t in "${targets[@]}"; do
  work="$dir/fuzz-run/$t"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  # A working copy: what the run discovers stays out of the repository.
  cp -r "tests/fuzz/corpus/$t/." "$work/corpus/"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log.txt" 2>&1 &
  pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  work="$dir/fuzz-run/$t"
  if wait "${pids[$t]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log.txt" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $t: ok ($runs runs in ${seconds} s)"
  else
    failed=1
    echo "fuzz $t: FAILED; input kept in $work/artifacts/"
    tail -n 40 "$work/log.txt"
  fi
done
exit "$failed"
