#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds a consumer's program
# against it twice, through the CMake package and through pkg-config, and
# runs both on the shipped sample.
set -euo pipefail
build="$1"
source="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

check() {
    "$1" "$source/examples/poem.txt.gol" "$scratch/poem.txt"
    cmp "$scratch/poem.txt" "$source/examples/poem.txt"
    rm "$scratch/poem.txt"
}

cmake -S "$source/tests/consumer" -B "$scratch/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake" >/dev/null
check "$scratch/cmake/restore"

pc_dir=$(dirname "$(find "$prefix" -name golomb.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs golomb)
# shellcheck disable=SC2086 # the flags are separate words
c++ "$source/tests/consumer/restore.cpp" -o "$scratch/restore" $flags
check "$scratch/restore"
