#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed decoder on
# the shipped sample.
set -euo pipefail
build="$1"
source="$2"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/golomb-decode bin/golomb-encode share/man/man1/golomb-decode.1 \
            share/man/man1/golomb-encode.1; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
"$prefix/bin/golomb-decode" "$source/examples/poem.txt.gol" "$prefix/poem.txt"
cmp "$prefix/poem.txt" "$source/examples/poem.txt"
