#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format makes
# of it with the repository's .clang-format. `--fix` rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 32 "$formatter" -i
  exit 0
fi
if ! printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 32 "$formatter" --dry-run --Werror 2>/tmp/format-check.$$; then
  grep -E '^[^ ].*: (error|warning)' /tmp/format-check.$$ | cut -d: -f1 | sort -u | head -50
  rm -f /tmp/format-check.$$
  echo "format: the files above differ from .clang-format; scripts/check-format.sh --fix rewrites them" >&2
  exit 1
fi
rm -f /tmp/format-check.$$
echo "format: ${#files[@]} files as .clang-format wants them"
