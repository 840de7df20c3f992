#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
# Everything but the classic pair, with no wx, and golomb on POSIX calls
# alone: the library's tests and golomb's build and pass without either.
# (The Python package is the same in both builds; the first runs its tests.)
cmake -S . -B build-noclassic -DCMAKE_BUILD_TYPE=Release -DGOLOMB_CLASSIC=OFF \
    -DGOLOMB_POSIX_ONLY=ON -DGOLOMB_BENCH=OFF -DGOLOMB_PYTHON=OFF >/dev/null
cmake --build build-noclassic -j "$(nproc)"
ctest --test-dir build-noclassic --output-on-failure -j "$(nproc)"
