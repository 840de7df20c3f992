#!/usr/bin/env bash
# The programs stand on the library's public headers: a file under app/
# includes only those (golomb.h, golomb/...), the programs' own folders, and
# system headers. Lists every other include and fails if there is one.
set -euo pipefail
cd "$1"
if grep -rnE '^#include "' app | grep -vE '#include "(app/(common|classic|golomb)/|golomb/)'; then
    echo "app/ includes a header from outside the public include folder and its own"
    exit 1
fi
