#!/usr/bin/env bash
# Runs every benchmark program and load script. Figures only: a benchmark
# that cannot run here is reported and skipped, never a failure.
set -uo pipefail
build_dir="$(realpath "${1:-build/release}")"
here="$(cd "$(dirname "$0")" && pwd)"

for program in "$build_dir"/bench/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" || echo "   (did not finish)"
done

for script in "$here"/*.sh; do
  [ "$(basename "$script")" = "run.sh" ] && continue
  echo "== $(basename "$script")"
  KV_BUILD_DIR="$build_dir" bash "$script" || echo "   (did not finish)"
done
exit 0
