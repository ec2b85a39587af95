#!/usr/bin/env bash
# Runs the real kestrova-lint on a fresh copy of the fixture tree and checks
# its exit code and output for one case: check.sh <binary> <fixture> <workdir> <case>
set -uo pipefail
lint="$1" fixture="$2" work="$3" case="$4"
expected_dir="$(dirname "$fixture")"

rm -rf "$work" 2>/dev/null || { chmod -R u+rwx "$work" && rm -rf "$work"; }
mkdir -p "$work"
cp -R "$fixture" "$work/tree"
cd "$work/tree" || exit 1

failures=0
fail() { echo "FALHOU: $*"; failures=$((failures + 1)); }

# run <expected exit> <args...>: output in $work/out and $work/err
run() {
  local want="$1"; shift
  "$lint" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "kestrova-lint $* saiu com $got, esperado $want; stderr: $(cat "$work/err")"
}
has() { grep -qxF -- "$2" "$1" || { fail "faltou a linha em $(basename "$1"): $2"; sed 's/^/    | /' "$1"; }; }
lacks() { ! grep -qF -- "$2" "$1" || fail "não devia aparecer em $(basename "$1"): $2"; }
same() { diff -u "$1" "$2" >/dev/null || { fail "saída diferente do esperado"; diff -u "$1" "$2"; }; }

case "$case" in
  help)
    run 0 --help
    has "$work/out" "Uso: kestrova-lint [--json] [--] CAMINHO..."
    has "$work/out" "  2  uso incorreto, ou algum caminho não pôde ser lido"
    run 0 -h
    ;;
  usage)
    run 2
    has "$work/err" "kestrova-lint: informe ao menos um arquivo ou diretório. Use --help para ajuda."
    run 2 --bogus .
    has "$work/err" 'kestrova-lint: opção desconhecida "--bogus". Use --help para ajuda.'
    [ -s "$work/out" ] && fail "uso incorreto não deve imprimir relatório"
    run 2 --json
    ;;
  findings)
    run 1 .
    same "$expected_dir/expected-findings.txt" "$work/out"
    [ -s "$work/err" ] && fail "stderr inesperado: $(cat "$work/err")"
    # A file named on the command line is read whatever its name.
    run 1 Dados/notas.json Docs/LEIAME.md "Telas Clínicas/Prescrição Sample.swift"
    has "$work/out" "kestrova-lint: 2 achados em 3 arquivos."
    ;;
  clean)
    run 0 limpo
    same <(echo "kestrova-lint: nenhum achado em 2 arquivos.") "$work/out"
    run 0 Sources/Telas/ClinicalCaseStandard.swift
    has "$work/out" "kestrova-lint: nenhum achado em 1 arquivo."
    # The same file named twice, or named and found in its directory, is read once.
    run 0 limpo limpo/Painel.swift ./limpo/../limpo/Painel.swift
    has "$work/out" "kestrova-lint: nenhum achado em 2 arquivos."
    ;;
  json)
    run 1 --json .
    python3 - "$work/out" <<'PY' || fail "JSON inesperado: $(cat "$work/out")"
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
assert list(report) == ["findings", "filesScanned", "passed"], list(report)
assert report["filesScanned"] == 6 and report["passed"] is False
assert len(report["findings"]) == 8
assert report["findings"][0] == {
    "id": "LINT_SEED_./Dados/PacienteSeed.json:2",
    "severity": "error",
    "message": "./Dados/PacienteSeed.json:2 tem corrida longa de dígitos em dado de exemplo.",
}, report["findings"][0]
PY
    run 0 limpo --json
    python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); assert r == {"findings": [], "filesScanned": 2, "passed": True}, r' \
      "$work/out" || fail "JSON do diretório limpo: $(cat "$work/out")"
    ;;
  skips)
    small='let t = Text("x").font(.system(size: 8))'
    mkdir -p Fonte/.git/hooks Fonte/build Fonte/.build Fonte/out Fonte/sub/build
    for d in .git/hooks build .build out sub/build; do echo "$small" >"Fonte/$d/Gerado.swift"; done
    touch Fonte/out/CMakeCache.txt
    echo 'let t = Text("x").font(.system(size: 12))' >Fonte/Ok.swift
    ln -s .. Fonte/sub/laco
    run 0 Fonte
    same <(echo "kestrova-lint: nenhum achado em 1 arquivo.") "$work/out"
    # Named on the command line, a build tree is checked.
    run 1 Fonte/build
    has "$work/out" "kestrova-lint: 1 achado em 1 arquivo."
    ;;
  unreadable)
    ln -s nada/aqui.json Dados/perdido_seed.json
    run 2 Dados
    has "$work/err" 'kestrova-lint: não foi possível ler "Dados/perdido_seed.json": não encontrado.'
    has "$work/out" "kestrova-lint: 3 achados em 1 arquivo; 1 caminho ilegível."
    run 2 limpo inexistente.swift
    has "$work/err" 'kestrova-lint: não foi possível ler "inexistente.swift": não encontrado.'
    has "$work/out" "kestrova-lint: nenhum achado em 2 arquivos; 1 caminho ilegível."
    mkfifo limpo/fila_seed.json
    run 2 limpo
    has "$work/err" 'kestrova-lint: não foi possível ler "limpo/fila_seed.json": não é um arquivo comum.'
    rm limpo/fila_seed.json
    if [ "$(id -u)" -ne 0 ]; then
      mkdir -p fechado && echo '"1234567"' >fechado/seed.json && chmod 000 fechado
      chmod 000 limpo/Painel.swift
      run 2 fechado limpo
      has "$work/err" 'kestrova-lint: não foi possível abrir o diretório "fechado": permissão negada.'
      has "$work/err" 'kestrova-lint: não foi possível ler "limpo/Painel.swift": permissão negada.'
      chmod 755 fechado; chmod 644 limpo/Painel.swift
    else
      echo "(como root as permissões não barram a leitura: casos de permissão pulados)"
    fi
    ;;
  names)
    mkdir -p "Ação Básica" && cd "Ação Básica" || exit 1
    printf 'a\r\nb\r\n.font(.system(size: 9))\r\n' >Janela.swift
    : >Vazio.swift
    printf '\xff\xfe\x00 "12345678\x00" \xc3\n' >"dados sample.json"
    head -c 300000 /dev/zero | tr '\0' 'x' >Linha.swift && printf ' size: c ? 9 : 12 \n' >>Linha.swift
    printf '.font(.system(size: 7))\n' >"$(printf '\xe9.swift')"  # a name that is not UTF-8
    cd .. || exit 1
    run 1 "Ação Básica"
    has "$work/out" "Ação Básica/Janela.swift:3: error: Ação Básica/Janela.swift:3 usa fonte abaixo do piso de 11pt. [LINT_FLOOR_Ação Básica/Janela.swift:3]"
    has "$work/out" "Ação Básica/Linha.swift:1: error: Ação Básica/Linha.swift:1 esconde tamanho abaixo do piso atrás de condicional. [LINT_FLOOR_TERNARY_Ação Básica/Linha.swift:1]"
    grep -qF "Ação Básica/dados sample.json:1: error:" "$work/out" || fail "achado do arquivo com NUL e bytes inválidos"
    has "$work/out" "kestrova-lint: 4 achados em 5 arquivos."
    run 1 --json "Ação Básica"
    python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); assert r["filesScanned"] == 5 and len(r["findings"]) == 4, r' \
      "$work/out" || fail "JSON com nome inválido em UTF-8: $(head -c 400 "$work/out")"
    ;;
  large)
    # Sparse files: a terabyte that takes no disk, and the two sides of the 8 MiB cap.
    truncate -s 1T Enorme.swift || { fail "truncate -s 1T"; exit 1; }
    run 2 Enorme.swift
    has "$work/err" 'kestrova-lint: não foi lido "Enorme.swift": passa de 8 MiB, o limite por arquivo.'
    has "$work/out" "kestrova-lint: nenhum achado em 0 arquivos; 1 arquivo grande demais não lido."
    mkdir -p Grande/Telas && mv Enorme.swift Grande/Telas/
    printf '.font(.system(size: 9))\n' >Grande/Pequeno.swift
    truncate -s 8M Grande/NoLimite.swift
    truncate -s $((8 * 1024 * 1024 + 1)) Grande/Telas/Acima_sample.json
    run 2 Grande
    has "$work/err" 'kestrova-lint: não foi lido "Grande/Telas/Enorme.swift": passa de 8 MiB, o limite por arquivo.'
    has "$work/err" 'kestrova-lint: não foi lido "Grande/Telas/Acima_sample.json": passa de 8 MiB, o limite por arquivo.'
    has "$work/out" "Grande/Pequeno.swift:1: error: Grande/Pequeno.swift:1 usa fonte abaixo do piso de 11pt. [LINT_FLOOR_Grande/Pequeno.swift:1]"
    has "$work/out" "kestrova-lint: 1 achado em 2 arquivos; 2 arquivos grandes demais não lidos."
    run 2 --json Grande
    python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); assert r["filesScanned"] == 2 and len(r["findings"]) == 1, r' \
      "$work/out" || fail "JSON com arquivo grande: $(head -c 400 "$work/out")"
    ;;
  escaped)
    # A name that would print as a finding of its own, one with a terminal
    # escape, and an unreadable one with a line break.
    mkdir -p Nomes
    forged="$(printf 'x.swift\nForjado.swift:1: error: forjado [LINT_FORJADO]\ny.swift')"
    printf '.font(.system(size: 9))\n' >"Nomes/$forged"
    printf '.font(.system(size: 8))\n' >"Nomes/$(printf '\033[31mvermelho\\.swift')"
    ln -s nada "Nomes/$(printf 'perdido\n_seed.json')"
    run 2 Nomes
    grep -q '^Forjado' "$work/out" && fail "um nome formou uma linha de achado"
    [ "$(wc -l <"$work/out")" -eq 3 ] || { fail "esperadas 3 linhas"; sed 's/^/    | /' "$work/out"; }
    has "$work/out" 'Nomes/x.swift\nForjado.swift:1: error: forjado [LINT_FORJADO]\ny.swift:1: error: Nomes/x.swift\nForjado.swift:1: error: forjado [LINT_FORJADO]\ny.swift:1 usa fonte abaixo do piso de 11pt. [LINT_FLOOR_Nomes/x.swift\nForjado.swift:1: error: forjado [LINT_FORJADO]\ny.swift:1]'
    has "$work/out" 'Nomes/\x1b[31mvermelho\\.swift:1: error: Nomes/\x1b[31mvermelho\\.swift:1 usa fonte abaixo do piso de 11pt. [LINT_FLOOR_Nomes/\x1b[31mvermelho\\.swift:1]'
    has "$work/err" 'kestrova-lint: não foi possível ler "Nomes/perdido\n_seed.json": não encontrado.'
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "stderr com mais de uma linha: $(cat "$work/err")"
    ;;
  *)
    echo "caso desconhecido: $case"; exit 2 ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures verificação(ões) falharam no caso $case"; exit 1; }
echo "ok: $case"
