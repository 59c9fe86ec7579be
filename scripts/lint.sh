#!/usr/bin/env bash
# Builds the program with clang-tidy run on every file of src/ (the checks of
# .clang-tidy), every finding an error.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ clang-tidy libtinyxml2-dev
cmake -S . -B build-lint -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_BUILD_TESTS=OFF \
    -DQUORVEL_WARNINGS_AS_ERRORS=ON -DQUORVEL_CLANG_TIDY=ON -DQUORVEL_ALLOCATOR=system
cmake --build build-lint --parallel "$(nproc)" --target quorvel
