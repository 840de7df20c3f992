#!/usr/bin/env bash
# The static library defines no name a program could meet by chance: its C
# names start with golomb_, its C++ names outside golomb::detail are those
# the public headers declare. A program's own golomb::MemorySource, say,
# would otherwise replace the library's at link time, without a word.
set -euo pipefail
library="$1"
include="$2"
failed=0
while read -r name; do
    if ! grep -qw "$name" "$include"/golomb/*.h; then
        echo "not in the public headers: golomb::$name"
        failed=1
    fi
done < <(nm -C --defined-only "$library" |
         sed -n 's/^[0-9a-f]* [TDRBVW] golomb::\([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' |
         grep -vx detail | sort -u)
while read -r name; do
    echo "a C name outside golomb_: $name"
    failed=1
done < <(nm --defined-only "$library" | awk '$2 ~ /^[TDRB]$/ {print $3}' |
         grep -v '^_Z' | grep -v '^golomb_' | sort -u)
exit $failed
