#!/usr/bin/env bash
# Runs the whole test suite (the same as `make test`).
set -euo pipefail
exec make -C "$(dirname "$0")/.." test
