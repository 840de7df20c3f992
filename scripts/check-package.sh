#!/usr/bin/env bash
# Builds the Debian package and checks its contents (the programs, the shared
# and static library with their headers, CMake package and pkg-config file,
# the Python module), its dependency line, that its decoder restores the
# shipped sample and that Debian's Python imports its module.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/golomb_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/golomb ./usr/bin/golomb-decode ./usr/bin/golomb-encode \
            ./usr/share/man/man1/golomb.1 ./usr/share/man/man1/golomb-decode.1 \
            ./usr/share/man/man1/golomb-encode.1 ./usr/share/bash-completion/completions/golomb \
            ./usr/include/golomb.h ./usr/include/golomb/golomb.h ./usr/lib/libgolomb.a \
            ./usr/lib/libgolomb.so.3 ./usr/lib/libgolomb.so.3.0.0 ./usr/lib/libgolomb.so \
            ./usr/lib/cmake/golomb/golombConfig.cmake ./usr/lib/pkgconfig/golomb.pc \
            ./usr/lib/python3/dist-packages/golomb/__init__.py \
            ./usr/lib/python3/dist-packages/golomb/numcodecs.py \
            ./usr/lib/python3/dist-packages/golomb/dask.py \
            ./usr/lib/python3/dist-packages/golomb-3.0.0.dist-info/entry_points.txt; do
    grep -qE " $file( -> .*)?\$" <<<"$contents" || { echo "missing from $deb: $file"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libwxbase3.2" <<<"$depends" || { echo "no wx base dependency: $depends"; exit 1; }
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/golomb-decode" examples/poem.txt.gol "$unpacked/poem.txt"
cmp "$unpacked/poem.txt" examples/poem.txt
# Debian's Python finds the module where the package puts it, and the codec
# through its entry point.
PYTHONPATH="$unpacked/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import sys, numcodecs, golomb, golomb.dask
poem = open("examples/poem.txt", "rb").read()
assert golomb.compress(poem) == open("examples/poem.txt.gol", "rb").read()
assert numcodecs.get_codec({"id": "golomb"}).decode(golomb.compress(poem)) == poem
'
echo "$deb: contents, Depends ($depends) and decoder checked"
