#!/usr/bin/env bash
# Builds quorvel.exe and its zip (build-windows/), then tests them under Wine
# with ctest in build-windows-tests/ (the preset windows-tests, with
# GoogleTest from Debian's sources and MinGW's posix compilers): the unit
# tests, what `cmake --install` installs, every end-to-end case and the test
# scripts against the zip's quorvel.exe (CR LF line ends expected), parallel
# runs, a path of more than 260 characters, and the zip: its contents, that
# its program is stripped, that its documents link only to files it holds,
# the batch file in it merging the examples, and a batch file whose quoting
# cmd.exe reads otherwise than its author meant.
set -eu
cd "$(dirname "$0")/.."

scripts/build-windows.sh
scripts/install-packages.sh wine wine64 googletest binutils-mingw-w64-x86-64
export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all LC_ALL=C.UTF-8
# The first start makes the prefix and says so on standard error.
wineboot --init >/dev/null 2>&1 || true
wineserver --wait || true

# GoogleTest needs std::mutex: the posix compilers have it.
cmake --preset windows-tests >/dev/null
cmake --build --preset windows-tests --parallel "$(nproc)"
ctest --preset windows-tests --parallel "$(nproc)"
