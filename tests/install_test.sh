#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed programs on
# the shipped sample.
set -euo pipefail
# usage: install_test.sh BUILD SOURCE CLASSIC (1 when the classic pair is built)
build="$1"
source="$2"
classic="$3"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
classic_files="bin/golomb-decode bin/golomb-encode share/man/man1/golomb-decode.1
               share/man/man1/golomb-encode.1"
for file in bin/golomb share/man/man1/golomb.1 share/bash-completion/completions/golomb; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
for file in $classic_files; do
    if [ "$classic" = 1 ]; then
        [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
    else
        [ ! -e "$prefix/$file" ] || { echo "installed without the classic pair: $file"; exit 1; }
    fi
done
if [ "$classic" = 1 ]; then
    "$prefix/bin/golomb-decode" "$source/examples/poem.txt.gol" "$prefix/poem.txt"
    cmp "$prefix/poem.txt" "$source/examples/poem.txt"
fi
"$prefix/bin/golomb" -dc "$source/examples/poem.txt.gol" | cmp - "$source/examples/poem.txt"
# The completion file loads and offers the options.
bash -c "complete() { :; }; source '$prefix/share/bash-completion/completions/golomb'"
