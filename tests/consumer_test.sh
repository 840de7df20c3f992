#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds consumers' programs
# against it: a C++ one through the CMake package and through pkg-config, a
# C one (compiled as C11, warnings as errors) through pkg-config against the
# shared library, and runs each on the shipped sample.
set -euo pipefail
build="$1"
source="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

check() {
    LD_LIBRARY_PATH="$prefix/lib" "$1" "$source/examples/poem.txt.gol" "$scratch/poem.txt"
    cmp "$scratch/poem.txt" "$source/examples/poem.txt"
    rm "$scratch/poem.txt"
}

cmake -S "$source/tests/consumer" -B "$scratch/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake" >/dev/null
check "$scratch/cmake/restore"

pc_dir=$(dirname "$(find "$prefix" -name golomb.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs golomb)
# A C++20 program: the package forces no language standard on it.
# shellcheck disable=SC2086 # the flags are separate words
c++ -std=c++20 "$source/tests/consumer/restore.cpp" -o "$scratch/restore" $flags
check "$scratch/restore"
# shellcheck disable=SC2086
cc -std=c11 -Wall -Wextra -Werror "$source/tests/consumer/restore.c" -o "$scratch/restore_c" $flags
check "$scratch/restore_c"
# The README's own programs, as printed: its C program, its C++ one through
# its CMake lines.
readme_block() {
    awk -v fence="\`\`\`$1" '$0 == fence {on = 1; next} on && $0 == "```" {exit} on' \
        "$source/README.md"
}
mkdir "$scratch/readme"
readme_block cpp >"$scratch/readme/restore.cpp"
{
    echo 'cmake_minimum_required(VERSION 3.16)'
    echo 'project(readme_consumer LANGUAGES CXX)'
    readme_block cmake
} >"$scratch/readme/CMakeLists.txt"
cmake -S "$scratch/readme" -B "$scratch/readme/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/readme/build" >/dev/null
check "$scratch/readme/build/restore"
readme_block c >"$scratch/readme/unpack.c"
# shellcheck disable=SC2086
cc -std=c11 -Wall -Wextra -Werror "$scratch/readme/unpack.c" -o "$scratch/unpack" $flags
LD_LIBRARY_PATH="$prefix/lib" "$scratch/unpack" "$source/examples/poem.txt.gol" |
    cmp - "$source/examples/poem.txt"
# The shared library has its major version in its name, and exports the
# golomb_ and golomb:: names only.
soname=$(objdump -p "$prefix/lib/libgolomb.so" | awk '/SONAME/ {print $2}')
[ "$soname" = libgolomb.so.3 ] || { echo "SONAME is $soname"; exit 1; }
others=$(nm -D --defined-only -C "$prefix/lib/libgolomb.so" | awk '{$1=""; $2=""; print}' |
         grep -v -E '^  (golomb_|golomb::|typeinfo (name )?for golomb::)' || true)
[ -z "$others" ] || { echo "exported beyond the API: $others"; exit 1; }
