#!/usr/bin/env bash
# Builds the remote's libFuzzer target with clang (AddressSanitizer) in its
# own build directory and runs it for a fixed time. Prints executions, speed
# and crashes; never fails a build.
# Usage: bench/fuzz_remote.sh [seconds] [build-dir]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$root/build/fuzz}"

# The libraries the remote links are built by the project's own compiler
# (GCC); the remote's sources and the target are compiled by clang with
# libFuzzer coverage and AddressSanitizer and linked against them (same
# libstdc++ and ABI).
cmake -S "$root" -B "$build/gcc" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_APP=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/gcc" -j2 --target KVCore KVClinicalGuards >/dev/null

# libstdc++ 12 offers std::expected only when the compiler announces C++20
# concepts; clang 16 implements what it needs but still announces an older value.
cxx="$(command -v clang++-16 || command -v clang++)"
"$cxx" -std=c++2b -O1 -g -fsanitize=fuzzer,address -fno-omit-frame-pointer \
  -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined -DASIO_STANDALONE \
  -I"$root/remote/include" -I"$root/core/include" -I"$root/clinical-guards/include" \
  $(pkg-config --cflags liburiparser) \
  "$root"/remote/src/*.cpp "$root/bench/fuzz_remote.cpp" \
  "$build/gcc/clinical-guards/libKVClinicalGuards.a" "$build/gcc/core/libKVCore.a" \
  $(pkg-config --libs liburiparser libsecret-1 icu-i18n icu-uc libcrypto) -pthread \
  -o "$build/fuzz_remote"

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-fuzz-remote.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
statement="Autorizo enviar somente texto desidentificado a um agente."
printf '\0GET /status HTTP/1.1\r\nHost: 127.0.0.1:8789\r\nAuthorization: Bearer x\r\n\r\n' > "$work/corpus/status"
printf '\0POST /aprovar?token=1 HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost\r\n\r\n' > "$work/corpus/query"
printf '\1{"statement":"%s","text":"febre há 3 dias, registro 1234567"}' "$statement" > "$work/corpus/inbox"
printf '\1{"statement":"%s","text":"Paciente: Ana Lima, leito 12, CPF 123.456.789-09"}' "$statement" > "$work/corpus/identity"

log="$work/fuzz.log"
status=0
"$build/fuzz_remote" -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" >"$log" 2>&1 || status=$?

last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
execs="$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)"
speed="$(grep -Eo 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)"
crashes="$(find "$work/artifacts" -type f | wc -l)"
echo "fuzz_remote: ${seconds}s, executions ${execs:-?} (${speed:-?}/s), crashes ${crashes}, exit status ${status}"
echo "last status line: ${last}"
if [ "$crashes" -gt 0 ] || [ "$status" -ne 0 ]; then
  mkdir -p "$build/fuzz-findings"
  cp "$work/artifacts/"* "$build/fuzz-findings/" 2>/dev/null || true
  tail -40 "$log"
  echo "findings kept in $build/fuzz-findings"
fi
