#!/usr/bin/env bash
# Load comparison of the local remote listener with nginx serving the same
# 37-byte status answer, both on one thread/worker, one request per
# connection ("Connection: close"). Prints requests/s of each, the ratio and
# the error counts, then the lockout load check. Never fails a build.
# Usage: bench/remote_load.sh [build-dir]   (default: build/bench, Release)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
duration="${KV_LOAD_DURATION:-5s}"
rounds="${KV_LOAD_ROUNDS:-5}"
connections="${KV_LOAD_CONNECTIONS:-16}"
listener_port="${KV_LOAD_LISTENER_PORT:-18789}"
nginx_port="${KV_LOAD_NGINX_PORT:-18790}"
# KV_LOAD_NGINX_DEFERRED=1 gives nginx the same deferred accept the listener uses.
nginx_listen_options=""
if [ "${KV_LOAD_NGINX_DEFERRED:-0}" = 1 ]; then nginx_listen_options=" deferred"; fi

if [ ! -x "$build/bench/remote_status_server" ] || [ ! -x "$build/bench/remote_lockout" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_APP=OFF -DKV_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" -j2 --target remote_status_server remote_lockout >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-remote-load.XXXXXX")"
server_pid=""
nginx_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A throwaway token for this run only, passed through the environment.
KV_REMOTE_TOKEN="kestrovaremot$(tr '[:lower:]' '[:upper:]' < /proc/sys/kernel/random/uuid)"
export KV_REMOTE_TOKEN

cat > "$work/listener.lua" <<'LUA'
wrk.headers["Host"] = "127.0.0.1"
wrk.headers["Connection"] = "close"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("KV_REMOTE_TOKEN")
LUA
cat > "$work/nginx.lua" <<'LUA'
wrk.headers["Connection"] = "close"
LUA

mkdir -p "$work/nginx/logs"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log error;
events { worker_connections 1024; }
http {
  access_log off;
  server_tokens off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port$nginx_listen_options;
    location = /status {
      default_type "application/json; charset=utf-8";
      add_header Cache-Control "no-store" always;
      add_header Referrer-Policy "no-referrer" always;
      add_header X-Content-Type-Options "nosniff" always;
      return 200 '{"estado":"no ar","bind":"127.0.0.1"}';
    }
  }
}
CONF

"$build/bench/remote_status_server" "$listener_port" > "$work/server.out" 2>&1 &
server_pid=$!
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
nginx_pid=$!

wait_for_port() {
  for _ in $(seq 1 100); do
    # A bare connection: the listener answers it 400 without counting a token failure.
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  echo "port $1 did not open" >&2
  return 1
}
wait_for_port "$listener_port"
wait_for_port "$nginx_port"

echo "check: $(curl -s -H 'Host: 127.0.0.1' -H "Authorization: Bearer $KV_REMOTE_TOKEN" "http://127.0.0.1:$listener_port/status") from the listener"
echo "check: $(curl -s "http://127.0.0.1:$nginx_port/status") from nginx"

# CPU time (user + system) of a process in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ticks_per_second="$(getconf CLK_TCK)"

# Prints "requests/s non2xx socket-errors server-cpu-us-per-request" for one wrk run.
measure() {
  local script="$1" port="$2" pid="$3" output rps requests non2xx errors before after
  before="$(cpu_ticks "$pid")"
  output="$(wrk -t1 -c"$connections" -d"$duration" -s "$script" "http://127.0.0.1:$port/status")"
  after="$(cpu_ticks "$pid")"
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$output")"
  requests="$(awk '/requests in/ {print $1}' <<<"$output")"
  non2xx="$(awk '/Non-2xx or 3xx responses:/ {print $5}' <<<"$output")"
  errors="$(awk '/Socket errors:/ {gsub(",", ""); print $4+$6+$8+$10}' <<<"$output")"
  cpu="$(awk -v t=$((after - before)) -v hz="$ticks_per_second" -v n="${requests:-0}" 'BEGIN { if (n > 0) printf "%.1f", t * 1e6 / hz / n; else print "0" }')"
  echo "${rps:-0} ${non2xx:-0} ${errors:-0} $cpu"
}

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

listener_rates=()
nginx_rates=()
listener_cpu=()
nginx_cpu=()
listener_bad=0
nginx_bad=0
run_listener() {
  read -r rps non2xx errors cpu < <(measure "$work/listener.lua" "$listener_port" "$server_pid")
  listener_rates+=("$rps"); listener_cpu+=("$cpu"); listener_bad=$((listener_bad + non2xx + errors))
  echo "round $round listener: $rps req/s, server CPU $cpu us/request (non-2xx $non2xx, socket errors $errors)"
}
run_nginx() {
  read -r rps non2xx errors cpu < <(measure "$work/nginx.lua" "$nginx_port" "$nginx_pid")
  nginx_rates+=("$rps"); nginx_cpu+=("$cpu"); nginx_bad=$((nginx_bad + non2xx + errors))
  echo "round $round nginx:    $rps req/s, server CPU $cpu us/request (non-2xx $non2xx, socket errors $errors)"
}
# The order alternates so that neither side always runs first on a busy machine.
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then run_listener; run_nginx; else run_nginx; run_listener; fi
done

listener_median="$(printf '%s\n' "${listener_rates[@]}" | median)"
nginx_median="$(printf '%s\n' "${nginx_rates[@]}" | median)"
ratio="$(awk -v a="$listener_median" -v b="$nginx_median" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')"
echo "GET /status, Connection: close, $connections connections, $rounds x $duration:"
listener_cpu_median="$(printf '%s\n' "${listener_cpu[@]}" | median)"
nginx_cpu_median="$(printf '%s\n' "${nginx_cpu[@]}" | median)"
echo "  listener median: $listener_median req/s, $listener_cpu_median us server CPU per request (errors: $listener_bad)"
echo "  nginx median:    $nginx_median req/s, $nginx_cpu_median us server CPU per request (errors: $nginx_bad)"
echo "  ratio listener/nginx: ${ratio}x (target >= 1.0x, 0 errors)"

kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
echo "listener process exited cleanly on SIGTERM"

"$build/bench/remote_lockout"
