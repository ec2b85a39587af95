#!/usr/bin/env bash
# The house format of the C++ sources, by Debian 12's clang-format and the
# repository's .clang-format. With --check, changes nothing and fails on the
# first file that differs, naming the command that fixes it.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter="$(command -v clang-format-14 || true)"
if [ -z "$formatter" ]; then
  echo "format: clang-format-14 is missing; run: bash scripts/deps.sh" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.hpp' '*.h' '*.c')

if [ "${1:-}" = "--check" ]; then
  if ! "$formatter" --dry-run -Werror --style=file "${files[@]}"; then
    echo "format: the files above differ from .clang-format; fix them with: make format" >&2
    exit 1
  fi
  exit 0
fi

"$formatter" -i --style=file "${files[@]}"
