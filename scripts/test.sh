#!/usr/bin/env bash
# Installs what the build and the tests need, builds quorvel with warnings as
# errors, in build-test/ (build/ is the release build that merge-example.sh
# makes and cmake --install installs), and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libgtest-dev libmimalloc-dev acl perl
cmake --preset test
cmake --build --preset test --parallel "$(nproc)"
ctest --preset test --parallel "$(nproc)"
