#!/usr/bin/env bash
# Cross-builds quorvel.exe for 64-bit Windows with MinGW-w64, statically
# linked, with TinyXML-2 compiled from Debian's source package, and packs it
# into a zip: build-windows/quorvel-VERSION-win64.zip.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++-mingw-w64-x86-64 dpkg-dev
cmake --preset windows
cmake --build --preset windows --parallel "$(nproc)"
(cd build-windows && cpack -G ZIP)
