#!/usr/bin/env bash
# Benchmarks, run by hand: each prints its figures (bench/bundle_size.sh: the interface bundle's stored size).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target all -j "$(nproc)"
cmake --build build -j "$(nproc)" --target $(ls bench/*_bench.cpp 2>/dev/null | xargs -r -n1 basename | sed 's/\.cpp$//') 2>/dev/null || true
for b in bench/*.sh; do [ -f "$b" ] && bash "$b"; done
