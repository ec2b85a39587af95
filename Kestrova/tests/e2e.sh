#!/usr/bin/env bash
# Opens the real application under Xvfb on each section (and on the palette,
# a module drawer and the opening screen) and saves one screenshot of each.
# Fails when the window does not come up or draws nothing.
set -euo pipefail

app=$1
saida=$2
mkdir -p "$saida"

if [ -z "${KESTROVA_E2E_NO_XVFB:-}" ]; then
  unset QT_QPA_PLATFORM
  exec xvfb-run -a -s "-screen 0 1600x1000x24" env KESTROVA_E2E_NO_XVFB=1 "$0" "$@"
fi

# A PNG at least as large as the window's minimum size.
conferir() {
  python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as f:
    cabecalho = f.read(24)
if cabecalho[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG")
largura, altura = struct.unpack(">II", cabecalho[16:24])
if largura < 1080 or altura < 700:
    sys.exit(f"window too small: {largura}x{altura}")
print(f"{sys.argv[1]}: {largura}x{altura}")
PY
}

capturar() {
  local nome=$1
  shift
  rm -f "$saida/$nome.png"
  if ! env "$@" KESTROVA_CAPTURA="$saida/$nome.png" timeout 90 "$app" > "$saida/$nome.log" 2>&1; then
    echo "e2e: the window for '$nome' did not come up" >&2
    tail -20 "$saida/$nome.log" >&2
    exit 1
  fi
  conferir "$saida/$nome.png"
}

for secao in hoje apps agentes ferramentas seguranca web; do
  capturar "$secao" KESTROVA_SECAO="$secao" KESTROVA_SEM_SPLASH=1
done
capturar paleta KESTROVA_SEM_SPLASH=1 KESTROVA_PALETA=1
capturar gaveta-agentes KESTROVA_SECAO=apps KESTROVA_SEM_SPLASH=1 KESTROVA_MODULO=bot
capturar abertura KESTROVA_SECAO=hoje
# 2.0 s of opening screen, its 0.8 s fade and the welcome notice 0.6 s later.
capturar boas-vindas KESTROVA_SECAO=hoje KESTROVA_CAPTURA_MS=3300
