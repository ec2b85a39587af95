#!/usr/bin/env bash
# Slow-connection flood against the local remote listener: legitimate
# GET /status latency (median, p95) without and while 3 000 slow connections
# are held, and the listener's memory before, at the end of and after the
# flood. The listener starts with the soft open-file limit of a usual desktop
# session (1024). Never fails a build.
# Usage: bench/remote_flood.sh [build-dir]   (default: $KV_BUILD_DIR or build/bench, Release)
# KV_FLOOD_SERVER=<remote_status_server> measures another build of the listener.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KV_BUILD_DIR:-$root/build/bench}}"
slow="${KV_FLOOD_CONNECTIONS:-3000}"
requests="${KV_FLOOD_REQUESTS:-300}"
soft_limit="${KV_FLOOD_SOFT_LIMIT:-1024}"
port="${KV_FLOOD_PORT:-18791}"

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
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A throwaway token for this run only, passed through the environment.
KV_REMOTE_TOKEN="kestrovaremot$(tr '[:lower:]' '[:upper:]' < /proc/sys/kernel/random/uuid)"
export KV_REMOTE_TOKEN

(ulimit -Sn "$soft_limit"; exec "$server" "$port") > /dev/null 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  # A bare connection: the listener answers it 400 without counting a token failure.
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.05
done

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status"; }
descriptors() { find "/proc/$server_pid/fd" -mindepth 1 -maxdepth 1 | wc -l; }

before="$(rss_kb)"
"$build/bench/remote_flood" "$port" "$slow" "$requests" > "$work/flood.out" &
flood_pid=$!
peak_rss=0
peak_fds=0
while kill -0 "$flood_pid" 2>/dev/null; do
  now="$(rss_kb)"; fds="$(descriptors)"
  [ "$now" -gt "$peak_rss" ] && peak_rss="$now"
  [ "$fds" -gt "$peak_fds" ] && peak_fds="$fds"
  sleep 0.5
done
wait "$flood_pid" || true
# Past the listener's request deadline: every flood connection has been answered.
sleep 4
after="$(rss_kb)"

echo "listener: $server"
echo "  started with the soft open-file limit $soft_limit (hard $hard_limit); $slow slow connections"
cat "$work/flood.out"
echo "  listener memory: ${before} kB before, ${peak_rss} kB peak during, ${after} kB after the flood" \
     "(peak $peak_fds descriptors, $(descriptors) after)"
