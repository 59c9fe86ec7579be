#!/usr/bin/env bash
# Installs what the build and the tests need, builds quorvel with warnings as
# errors and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libgtest-dev libmimalloc-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BUILD_TESTS=ON \
    -DQUORVEL_WARNINGS_AS_ERRORS=ON
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
