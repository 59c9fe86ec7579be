#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite in that build; any report fails a test.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libgtest-dev
cmake --preset sanitize
cmake --build --preset sanitize --parallel "$(nproc)"
ctest --preset sanitize --parallel "$(nproc)"
