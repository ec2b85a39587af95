#!/usr/bin/env python3
"""Start-up of the real application against a floor program (a bare Qt Quick
Controls window with the web engine initialised), measured in the same run:
time from process start to the first frame and peak resident memory at that
frame, then the same two figures when the whole workspace is built behind the
opening screen (the application only). Runs alternate between the two
programs so that both see the same machine load.

Usage: startup.py <kestrova binary> <floor binary> <label> [runs]
Both programs print their figures themselves (the application when
KESTROVA_MEDIR=1) and quit.
"""
import os
import statistics
import subprocess
import sys
import time

app, piso, rotulo = sys.argv[1], sys.argv[2], sys.argv[3]
execucoes = int(sys.argv[4]) if len(sys.argv) > 4 else 7

env = dict(os.environ, KESTROVA_MEDIR="1")
if os.geteuid() == 0:
    env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"


def medir(programa):
    inicio = time.time_ns()
    saida = subprocess.run([programa], env=env, capture_output=True, text=True, timeout=60).stdout
    figuras = dict(linha.split()[:2] for linha in saida.splitlines() if linha.endswith(tuple("0123456789")))
    if "primeiro-quadro-ns" not in figuras:
        return None
    ms = lambda chave: (int(figuras[chave]) - inicio) / 1e6
    mb = lambda chave: int(figuras[chave]) / 1024
    quadro, rss = ms("primeiro-quadro-ns"), mb("pico-rss-kb")
    pronto = ms("pronto-ns") if "pronto-ns" in figuras else quadro
    rss_pronto = mb("pico-rss-pronto-kb") if "pico-rss-pronto-kb" in figuras else rss
    # Where the time goes: the application object, then the screens loaded.
    return quadro, rss, pronto, rss_pronto, ms("aplicacao-ns"), ms("qml-carregado-ns")


figuras = {app: [], piso: []}
for rodada in range(execucoes + 1):  # the first round only warms the caches
    ordem = (app, piso) if rodada % 2 else (piso, app)
    for programa in ordem:
        medida = medir(programa)
        if medida is None:
            print(f"{rotulo}: {os.path.basename(programa)} reported no first frame")
            sys.exit(0)
        if rodada:
            figuras[programa].append(medida)

mediana = lambda programa, i: statistics.median(m[i] for m in figuras[programa])
quadro_app, rss_app, pronto_app, rss_pronto_app, aplicacao_app, qml_app = (mediana(app, i) for i in range(6))
quadro_piso, rss_piso, aplicacao_piso, qml_piso = mediana(piso, 0), mediana(piso, 1), mediana(piso, 4), mediana(piso, 5)
print(f"{rotulo}: floor first frame {quadro_piso:.0f} ms, peak RSS {rss_piso:.0f} MB · {execucoes} runs each, medians\n"
      f"  {rotulo}: app first frame {quadro_app:.0f} ms = {quadro_app / quadro_piso:.2f}× floor (target ≤ 1.2×), "
      f"peak RSS {rss_app:.0f} MB = {rss_app / rss_piso:.2f}× floor (target ≤ 1.1×)\n"
      f"  {rotulo}: app workspace built {pronto_app:.0f} ms = {pronto_app / quadro_piso:.2f}× floor's first frame, "
      f"peak RSS then {rss_pronto_app:.0f} MB = {rss_pronto_app / rss_piso:.2f}× floor")
print(f"  {rotulo}: of which application object at {aplicacao_app:.0f} ms (floor {aplicacao_piso:.0f}), "
      f"screens loaded at {qml_app:.0f} ms (floor {qml_piso:.0f})")
