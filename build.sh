#!/usr/bin/env bash
# Installs what is missing, builds both programs and decodes the shipped sample.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
build/app/golomb-decode examples/poem.txt.gol build/poem.txt
cat build/poem.txt
