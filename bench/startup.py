#!/usr/bin/env python3
"""Time from process start to the window's first frame, and the peak resident
memory at that frame (before any web view exists), for the real application.

Usage: startup.py <kestrova binary> <label> [runs]
The application prints both figures itself when KESTROVA_MEDIR=1 and quits.
"""
import os
import statistics
import subprocess
import sys
import time

app, rotulo = sys.argv[1], sys.argv[2]
execucoes = int(sys.argv[3]) if len(sys.argv) > 3 else 7

env = dict(os.environ, KESTROVA_MEDIR="1", KESTROVA_SEM_SPLASH="1")
if os.geteuid() == 0:
    env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"

tempos, memorias, ateMain, ateQml = [], [], [], []
for _ in range(execucoes + 1):  # the first run only warms the caches
    inicio = time.time_ns()
    saida = subprocess.run([app], env=env, capture_output=True, text=True, timeout=60).stdout
    figuras = dict(linha.split() for linha in saida.splitlines()
                   if linha.startswith(("main-ns", "qml-carregado-ns", "primeiro-quadro-ns", "pico-rss-kb")))
    if "primeiro-quadro-ns" not in figuras:
        print(f"{rotulo}: no first frame reported")
        sys.exit(0)
    tempos.append((int(figuras["primeiro-quadro-ns"]) - inicio) / 1e6)
    memorias.append(int(figuras["pico-rss-kb"]) / 1024)
    ateMain.append((int(figuras["main-ns"]) - inicio) / 1e6)
    ateQml.append((int(figuras["qml-carregado-ns"]) - inicio) / 1e6)

tempos, memorias, ateMain, ateQml = tempos[1:], memorias[1:], ateMain[1:], ateQml[1:]
print(f"{rotulo}: first frame median {statistics.median(tempos):.0f} ms "
      f"(min {min(tempos):.0f}, max {max(tempos):.0f}; target <= 300 ms) · "
      f"peak RSS median {statistics.median(memorias):.0f} MB (target <= 150 MB) · {execucoes} runs\n"
      f"  {rotulo}: of which to main() {statistics.median(ateMain):.0f} ms, "
      f"to the screens loaded {statistics.median(ateQml):.0f} ms")
