#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite in that build; any report fails a test.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libgtest-dev
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_BUILD_TESTS=ON \
    -DQUORVEL_WARNINGS_AS_ERRORS=ON -DQUORVEL_SANITIZE=ON
cmake --build build-sanitize --parallel "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"
