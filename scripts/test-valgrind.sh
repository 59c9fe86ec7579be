#!/usr/bin/env bash
# Runs every end-to-end case, and so every path of a run but the merge's
# fatal exit, under valgrind's memcheck: any leak, invalid read or write, or
# use of uninitialised memory is reported on standard error, which the cases
# require to stay empty, and changes the exit status. Memcheck follows only
# the C library's allocator, so this build links that one instead of mimalloc.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libgtest-dev valgrind
cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BUILD_TESTS=ON \
    -DQUORVEL_WARNINGS_AS_ERRORS=ON -DQUORVEL_ALLOCATOR=system
cmake --build build-valgrind --parallel "$(nproc)"
export QUORVEL_E2E_LAUNCHER="valgrind --quiet --error-exitcode=99 --leak-check=full \
--show-leak-kinds=all --errors-for-leak-kinds=all --track-origins=yes"
ctest --test-dir build-valgrind --output-on-failure --parallel "$(nproc)" --label-regex e2e
