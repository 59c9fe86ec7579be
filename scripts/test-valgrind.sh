#!/usr/bin/env bash
# Runs every end-to-end case, and so every path of a run but the merge's
# fatal exit, under valgrind's memcheck: any leak, invalid read or write, or
# use of uninitialised memory is reported on standard error, which the cases
# require to stay empty, and changes the exit status. Memcheck follows only
# the C library's allocator, so this build links that one instead of mimalloc.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libgtest-dev valgrind
cmake --preset valgrind
cmake --build --preset valgrind --parallel "$(nproc)"
ctest --preset valgrind --parallel "$(nproc)"
