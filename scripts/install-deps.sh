#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmark need,
# skipping those already present. Needs root (or sudo) only when something
# is missing.
set -euo pipefail

packages=(cmake make g++ libwxgtk3.2-dev googletest libgtest-dev libgmock-dev
          libbenchmark-dev clang libclang-rt-14-dev hyperfine gzip zstd xz-utils groff-base
          man-db dpkg-dev file pkg-config time bindfs libzstd-dev
          python3-dev pybind11-dev python3-numpy python3-numcodecs python3-zarr python3-dask
          python3-distributed python3-pytest
          g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
