#!/usr/bin/env bash
# Slow-connection flood against the local remote listener: legitimate
# GET /status latency (median, p95) without and while 3 000 slow connections
# are held, and the listener's memory before, at the end of and after the
# flood. The listener starts with the soft open-file limit of a usual desktop
# session (1024). Never fails a build.
# Usage: bench/remote_flood.sh [build-dir]   (default: $KV_BUILD_DIR or build/bench, Release)
# KV_FLOOD_BASELINE=<git revision> first measures the listener of that
# revision (built from `git archive` under <build-dir>/flood-baseline), so the
# figures before and after a change are printed side by side.
# KV_FLOOD_SERVER=<remote_status_server> measures another build of the listener.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$root/build/bench}}"
slow="${KV_FLOOD_CONNECTIONS:-3000}"
requests="${KV_FLOOD_REQUESTS:-300}"
soft_limit="${KV_FLOOD_SOFT_LIMIT:-1024}"
port="${KV_FLOOD_PORT:-18791}"
baseline="${KV_FLOOD_BASELINE:-}"

if [ ! -x "$build/bench/remote_flood" ] || [ ! -x "$build/bench/remote_status_server" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_APP=OFF -DKV_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" -j2 --target remote_status_server remote_flood >/dev/null
server="${KV_FLOOD_SERVER:-$build/bench/remote_status_server}"

hard_limit="$(ulimit -Hn)"
if [ "$hard_limit" != unlimited ] && [ "$hard_limit" -lt $((2 * slow + 256)) ]; then
  echo "remote_flood: the hard open-file limit ($hard_limit) is too low for $slow slow connections; skipped"
  exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-remote-flood.XXXXXX")"
server_pid=""
flood_pid=""
cleanup() {
  if [ -n "$flood_pid" ]; then kill "$flood_pid" 2>/dev/null || true; wait "$flood_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A throwaway token for this run only, passed through the environment.
KV_REMOTE_TOKEN="kestrovaremot$(tr '[:lower:]' '[:upper:]' < /proc/sys/kernel/random/uuid)"
export KV_REMOTE_TOKEN

# The status server of another revision, built from that revision's sources.
baseline_server() {
  local rev="$1" commit dir
  commit="$(git -C "$root" rev-parse --short "$rev^{commit}")"
  dir="$build/flood-baseline/$commit"
  if [ ! -d "$dir/src" ]; then
    mkdir -p "$dir/src"
    git -C "$root" archive "$commit" | tar -x -C "$dir/src"
  fi
  if [ ! -f "$dir/build/build.ninja" ]; then
    cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_APP=OFF -DKV_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$dir/build" -j2 --target remote_status_server >/dev/null
  echo "$dir/build/bench/remote_status_server"
}

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status"; }
descriptors() { find "/proc/$server_pid/fd" -mindepth 1 -maxdepth 1 | wc -l; }

# Starts one listener, floods it and prints its figures under the label.
measure() {
  local label="$1" listener="$2" before peak_rss=0 peak_fds=0 now fds after
  (ulimit -Sn "$soft_limit"; exec "$listener" "$port") > /dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 1 100); do
    # A bare connection: the listener answers it 400 without counting a token failure.
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.05
  done

  before="$(rss_kb)"
  "$build/bench/remote_flood" "$port" "$slow" "$requests" > "$work/flood.out" &
  flood_pid=$!
  while kill -0 "$flood_pid" 2>/dev/null; do
    now="$(rss_kb)"; fds="$(descriptors)"
    [ "$now" -gt "$peak_rss" ] && peak_rss="$now"
    [ "$fds" -gt "$peak_fds" ] && peak_fds="$fds"
    sleep 0.5
  done
  wait "$flood_pid" || true
  flood_pid=""
  # Past the listener's request deadline: every flood connection has been answered.
  sleep 5
  after="$(rss_kb)"

  echo "$label: $listener"
  echo "  started with the soft open-file limit $soft_limit (hard $hard_limit); $slow slow connections"
  cat "$work/flood.out"
  echo "  listener memory: ${before} kB before, ${peak_rss} kB peak during, ${after} kB after the flood" \
       "(peak $peak_fds descriptors, $(descriptors) after)"
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

if [ -n "$baseline" ]; then
  measure "before ($baseline)" "$(baseline_server "$baseline")"
  echo
  measure "after (this tree)" "$server"
else
  measure "listener" "$server"
fi
