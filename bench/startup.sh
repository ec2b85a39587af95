#!/usr/bin/env bash
# Start-up of the real window against a bare Qt Quick Controls window with the
# web engine initialised, in the same run, under Xvfb and offscreen: first
# frame and peak RSS (medians and ratios app/floor). Never fails a build.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_dir="${KV_BUILD_DIR:-${1:-build/release}}"
app="$build_dir/Kestrova/kestrova"
piso="$build_dir/bench/startup_floor"
runs="${KESTROVA_BENCH_RUNS:-7}"

for programa in "$app" "$piso"; do
  if [ ! -x "$programa" ]; then
    echo "startup: $programa not built; skipped"
    exit 0
  fi
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_RUNTIME_DIR="$tmp" XDG_CACHE_HOME="$tmp/cache" TMPDIR="$tmp"
chmod 700 "$tmp"

if command -v xvfb-run > /dev/null; then
  env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1600x1000x24" python3 "$here/startup.py" "$app" "$piso" "xvfb" "$runs"
else
  echo "xvfb: xvfb-run missing; skipped"
fi
QT_QPA_PLATFORM=offscreen python3 "$here/startup.py" "$app" "$piso" "offscreen" "$runs"
exit 0
