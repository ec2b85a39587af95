#!/usr/bin/env bash
# Opens the real application under Xvfb on each section (and on the palette,
# a module drawer and the opening screen) and saves one screenshot of each;
# opens Agentes at the minimum size, 1080 x 700; and drives the window from
# the keyboard (through XTEST, as a user types) to run a flow and to show the
# audit trail it leaves. Fails when the window does not come up or draws nothing.
set -euo pipefail

app=$1
saida=$2
mkdir -p "$saida"

if [ -z "${KESTROVA_E2E_NO_XVFB:-}" ]; then
  unset QT_QPA_PLATFORM
  exec xvfb-run -a -s "-screen 0 1600x1000x24" env KESTROVA_E2E_NO_XVFB=1 "$0" "$@"
fi

# A PNG at least as large as the window's minimum size (or exactly the size given).
conferir() {
  python3 - "$1" "${2:-}" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as f:
    cabecalho = f.read(24)
if cabecalho[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG")
largura, altura = struct.unpack(">II", cabecalho[16:24])
if largura < 1080 or altura < 700:
    sys.exit(f"window too small: {largura}x{altura}")
if sys.argv[2] and f"{largura}x{altura}" != sys.argv[2]:
    sys.exit(f"window is {largura}x{altura}, not {sys.argv[2]}")
print(f"{sys.argv[1]}: {largura}x{altura}")
PY
}

# capturar <name> [VAR=value ...] [-- application arguments]
capturar() {
  local nome=$1
  shift
  local ambiente=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ambiente+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  rm -f "$saida/$nome.png"
  if ! env "${ambiente[@]}" KESTROVA_CAPTURA="$saida/$nome.png" timeout 90 "$app" "$@" > "$saida/$nome.log" 2>&1; then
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

# The minimum size: -qwindowgeometry sets the first window's size under X11.
capturar agentes-1080x700 KESTROVA_SECAO=agentes KESTROVA_SEM_SPLASH=1 -- -qwindowgeometry 1080x700+0+0
conferir "$saida/agentes-1080x700.png" 1080x700

# dirigir <name> <seconds before the capture> <keys ...>: the window is
# captured that long after its first frame while the keys are typed.
teclado=$(dirname "$0")/teclado_x11.py
dirigir() {
  local nome=$1 espera=$2
  shift 2
  rm -f "$saida/$nome.png"
  env KESTROVA_SEM_SPLASH=1 KESTROVA_CAPTURA="$saida/$nome.png" KESTROVA_CAPTURA_MS="$espera" \
    timeout 90 "$app" > "$saida/$nome.log" 2>&1 &
  local janela=$!
  python3 "$teclado" 3 "$@"
  if ! wait "$janela"; then
    echo "e2e: the window for '$nome' did not come up" >&2
    tail -20 "$saida/$nome.log" >&2
    exit 1
  fi
  conferir "$saida/$nome.png"
}

# Palette to the flow tool (its command field takes the focus), consent,
# send, approve the first step: all from the keyboard.
fluxo=(Control_L+k texto:fluxo Return espera:0.5 Tab Tab space Shift_L+Tab Shift_L+Tab Return espera:0.5
       Tab Tab Tab space)
dirigir fluxo 9000 "${fluxo[@]}"
dirigir seguranca-auditoria 10000 "${fluxo[@]}" Control_L+5 espera:0.5 Tab
