#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 16 (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a fixed time: the excerpt
# issuer (with its one-verdict-per-visible-text check), the de-identifier, the
# identity guard and the JSON decoders of the agents and the clinical record.
# Every domain module is compiled with clang on the way, so a source that
# clang cannot build is reported here. Prints executions and crashes per
# target; never fails a build. (The remote's own target runs from fuzz_remote.sh.)
# Usage: bench/fuzz.sh [seconds] [build-dir]
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${2:-${KV_BUILD_DIR:-$root/build/release}/fuzz-clang}"
cxx="$(command -v clang++-16 || true)"
if [ -z "$cxx" ]; then
  echo "fuzz: clang++-16 not found (scripts/deps.sh installs it); skipped"
  exit 0
fi
mkdir -p "$build/obj" "$build/findings"

# libstdc++ 12 offers std::expected only when the compiler announces C++20
# concepts; clang 16 implements what it needs but still announces an older value.
flags=(-std=c++2b -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
  -fno-sanitize-recover=undefined -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined
  -DASIO_STANDALONE $(pkg-config --cflags liburiparser libsecret-1))
for module in core agents clinical-guards remote browser clinical-record devkit; do
  flags+=(-I"$root/$module/include")
done
flags+=(-I"$root/core/src")

# One object per source, two at a time, rebuilt when the source or any header
# is newer than it.
newest="$(find "$root"/*/include "$root"/*/src -name '*.hpp' -newer "$build/stamp" 2>/dev/null | head -1)"
[ -f "$build/stamp" ] || newest=yes
failed=0
jobs=0
for module in core agents clinical-guards remote browser clinical-record devkit; do
  mkdir -p "$build/obj/$module"
  for source in "$root/$module"/src/*.cpp; do
    object="$build/obj/$module/$(basename "$source" .cpp).o"
    [ -z "$newest" ] && [ "$object" -nt "$source" ] && continue
    (nice "$cxx" "${flags[@]}" -c "$source" -o "$object" 2>"$object.log" ||
      { rm -f "$object"; echo "clang 16 cannot build $source:"; head -5 "$object.log"; exit 1; }) &
    jobs=$((jobs + 1))
    if [ "$jobs" -ge 2 ]; then wait -n || failed=1; jobs=$((jobs - 1)); fi
  done
done
while [ "$jobs" -gt 0 ]; do wait -n || failed=1; jobs=$((jobs - 1)); done
touch "$build/stamp"
if [ "$failed" -ne 0 ]; then
  echo "fuzz: some module sources do not build with clang 16; the targets that need them will not link"
fi

objects() { for module in "$@"; do ls "$build/obj/$module"/*.o 2>/dev/null; done; }
libs="$(pkg-config --libs icu-i18n icu-uc libcrypto libsecret-1 liburiparser) -pthread"

run() {
  local name="$1"; shift
  local binary="$build/$name"
  # shellcheck disable=SC2046,SC2086
  if ! nice "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/bench/$name.cpp" $(objects "$@") $libs -o "$binary" \
      2>"$build/$name.link.log"; then
    echo "$name: did not build"; head -5 "$build/$name.link.log"; return
  fi
  local work; work="$(mktemp -d "${TMPDIR:-/tmp}/kv-$name.XXXXXX")"
  mkdir -p "$work/corpus" "$work/artifacts"
  seed "$name" "$work/corpus"
  local status=0
  "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1 || status=$?
  local execs speed crashes
  execs="$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$work/log" | grep -Eo '[0-9]+$' || true)"
  speed="$(grep -Eo 'stat::average_exec_per_sec: *[0-9]+' "$work/log" | grep -Eo '[0-9]+$' || true)"
  crashes="$(find "$work/artifacts" -type f | wc -l)"
  echo "$name: ${seconds}s, executions ${execs:-?} (${speed:-?}/s), crashes ${crashes}, exit status ${status}"
  if [ "$crashes" -gt 0 ] || [ "$status" -ne 0 ]; then
    cp "$work/artifacts/"* "$build/findings/" 2>/dev/null || true
    grep -E "ERROR|SUMMARY|abort|deadly" "$work/log" | head -5
    echo "   findings kept in $build/findings"
  fi
  rm -rf "$work"
}

# A few synthetic notes to start from; every name and number is invented.
seed() {
  local name="$1" dir="$2"
  case "$name" in
    fuzz_json)
      printf '\0{"id":"a","from":"cursor","to":"claude","prompt":"p","createdAt":"2020-01-01T00:00:00Z","sha256":"x","status":"pending"}' >"$dir/envelope"
      printf '\1{"rawValue":"5E0A2C1B-7D3F-4A9E-8B6C-0F1E2D3C4B5A"}' >"$dir/identifier"
      printf '\2"pedido-0001-sintetico"' >"$dir/key"
      printf '\3{"tenantID":{"rawValue":"5E0A2C1B-7D3F-4A9E-8B6C-0F1E2D3C4B5A"},"purpose":"treatment"}' >"$dir/context"
      ;;
    *)
      printf 'Paciente: Maria Souza, CPF 123.456.789-09, nascida em 01/02/2020, prontuário 12345.' >"$dir/labelled"
      printf 'PACIENTE EM BEG, CORADO, HIDRATADO, AFEBRIL. PA 120x80 mmHg, FC 110 bpm.' >"$dir/clean"
      printf 'SR. JOAO DA SILVA, tel (11) 9 8765 4321, Rua das Flores, 123' >"$dir/capitals"
      printf 'pac\xe2\x80\x8biente Jose\xcc\x81 Souza, CPF 123\xe2\x80\x90456\xe2\x80\x90789\xe2\x80\x9009' >"$dir/disguised"
      printf 'J.S., 4 anos, leito 12 do Hospital Central em 3 de maio' >"$dir/initials"
      ;;
  esac
}

run fuzz_excerpt core clinical-guards
run fuzz_deidentifier core clinical-guards
run fuzz_identity core clinical-guards
run fuzz_json core clinical-guards agents clinical-record
exit 0
