#!/usr/bin/env bash
# Builds everything but the classic pair for another processor with
# Debian's cross compiler, runs the tests under qemu-user (golomb itself
# too, through a script that starts it under the emulator), and checks that
# golomb there writes and reads the very bytes the native build does.
# usage: scripts/cross-test.sh aarch64|s390x [native build, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
arch="$1"
native="${2:-build}"
dir="build-$arch"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="scripts/toolchains/$arch-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGOLOMB_CLASSIC=OFF -DGOLOMB_BENCH=OFF -DGOLOMB_PYTHON=OFF \
    >/dev/null
cmake --build "$dir" -j "$(nproc)"
# What looks at the built files rather than running them (the install, the
# consumer programs, the exported names, the man pages) is checked natively.
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" \
    -E '^(InstallTest|ConsumerTest|StaticNamesTest|AppIncludesTest|ManPageLintTest)$'

emulated="$dir/tests/emulated/golomb"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git ls-files -z | xargs -0 cat >"$scratch/sources"
for file in examples/poem.txt "$scratch/sources" "$native/app/golomb"; do
    "$native/app/golomb" -c "$file" >"$scratch/native.gol"
    "$emulated" -c "$file" >"$scratch/emulated.gol"
    cmp "$scratch/native.gol" "$scratch/emulated.gol"
    "$emulated" -dc "$scratch/native.gol" | cmp - "$file"
    "$native/app/golomb" -dc "$scratch/emulated.gol" | cmp - "$file"
done
echo "$arch: tests pass, and the bytes are the native build's"
