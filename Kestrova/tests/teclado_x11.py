#!/usr/bin/env python3
"""Types on the X display as a user would, through the XTEST extension.

Usage: teclado_x11.py <seconds to wait first> <step> ...
A step is a key name ("Tab", "Return", "space", "a"), a chord joined with "+"
("Control_L+k", "Shift_L+Tab"), "texto:<letters>" typed one key at a time,
or "espera:<seconds>". The pointer rests over the window's centre first, so
the window under it has the keyboard even without a window manager.
"""
import ctypes
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

tela = x11.XOpenDisplay(None)
if not tela:
    sys.exit("no X display")


def codigo(nome):
    simbolo = x11.XStringToKeysym(nome.encode())
    if not simbolo:
        sys.exit(f"unknown key: {nome}")
    return x11.XKeysymToKeycode(tela, simbolo)


def acorde(passo):
    teclas = [codigo(n) for n in passo.split("+")]
    for t in teclas:
        xtst.XTestFakeKeyEvent(tela, t, 1, 0)
    for t in reversed(teclas):
        xtst.XTestFakeKeyEvent(tela, t, 0, 0)
    x11.XFlush(tela)
    time.sleep(0.25)


time.sleep(float(sys.argv[1]))
xtst.XTestFakeMotionEvent(tela, -1, 640, 400, 0)
x11.XFlush(tela)
time.sleep(0.3)
for passo in sys.argv[2:]:
    if passo.startswith("texto:"):
        for letra in passo[len("texto:"):]:
            acorde("space" if letra == " " else letra)
    elif passo.startswith("espera:"):
        time.sleep(float(passo[len("espera:"):]))
    else:
        acorde(passo)
