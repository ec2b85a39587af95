#!/usr/bin/env bash
# The real kestrova-lint over a generated tree of 2,000 files on disk (reading
# included): median wall time of several runs against the one-second target.
# Figures only; never fails a build.
set -uo pipefail
build_dir="${KV_BUILD_DIR:-${1:-build/release}}"
lint="$build_dir/tools/kestrova-lint/kestrova-lint"
runs="${KESTROVA_BENCH_RUNS:-7}"

if [ ! -x "$lint" ]; then
  echo "lint_tree: $lint not built; skipped"
  exit 0
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp/tree" <<'PY'
import os, sys
root = sys.argv[1]
def screen(i):
    lines = ["import SwiftUI", "", f"struct Tela{i}: View {{", "    var compacto: Bool", "    var body: some View {"]
    for n in range(60):
        size = 9 + (i + n) % 12
        lines.append([f'        Text("Campo {n}").font(.system(size: {size}))',
                      f'        Rotulo(titulo: "Dose", size: compacto ? {size} : 17)',
                      "        Divider().padding(.horizontal, 12)",
                      "        // Agrupa os sinais vitais na mesma linha para leitura rápida."][n % 4])
    return "\n".join(lines + ["    }", "}", ""])
def seed(i):
    rows = []
    for n in range(40):
        k = (i * 41 + n) % 1000
        rows.append(f'  {{"id": "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "registro": "9{k}0001"}},' if n % 5 == 0
                    else f'  {{"nome": "Pessoa Sintética {k}", "leito": "{k}", "telefone": "9{k}-43{k}"}},')
    return "[\n" + "\n".join(rows) + "\n]\n"
for i in range(2000):
    d = f"Modulo{i % 37}"
    if i % 5 < 3:
        path, text = f"Sources/{d}/Tela{i}.swift", screen(i)
    elif i % 5 == 3:
        path, text = f"Dados/{d}/PacienteSeed{i}.json", seed(i)
    else:
        path, text = f"Docs/{d}/Nota{i}.md", seed(i)
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)
PY

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  (cd "$tmp/tree" && "$lint" . >/dev/null)
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
summary=$(cd "$tmp/tree" && "$lint" . | tail -1)
echo "lint_tree: 2000 files on disk, median of $runs runs: ${median} ms (target < 1000 ms)"
echo "lint_tree: $summary"
exit 0
