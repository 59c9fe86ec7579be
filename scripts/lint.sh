#!/usr/bin/env bash
# The static checks, each of which fails the script on any finding: every
# shell script through shellcheck, every C++ file through clang-format (the
# style of .clang-format), src/ and tools/ through cppcheck, and a build in
# build-lint/ with clang-tidy run on every file of src/ and tools/ (the checks
# of .clang-tidy) and of the tests (the relaxed ones of tests/.clang-tidy). Runs them all, then says
# which failed.
set -u
cd "$(dirname "$0")/.." || exit 1

scripts/install-packages.sh cmake make g++ clang-tidy clang-format cppcheck shellcheck \
    libtinyxml2-dev libgtest-dev libmimalloc-dev || exit 1

failed=()

# repository_files FIND_TEST...: the repository's files that pass the test,
# the build folders left out; found on the disk, so that an export without
# git's history (a CI's download) is checked as a clone is.
repository_files() {
    find . -path './build*' -prune -o -type f \( "$@" \) -print | sed 's|^\./||' | sort
}

mapfile -t shell_scripts < <(repository_files -name '*.sh' -o -path ./.ci/run)
echo "shellcheck: ${#shell_scripts[@]} scripts"
shellcheck "${shell_scripts[@]}" || failed+=(shellcheck)

mapfile -t sources < <(repository_files -name '*.cpp' -o -name '*.h')
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}" || failed+=(clang-format)

echo "cppcheck: src/ and tools/"
cppcheck --std=c++17 --language=c++ --enable=warning,style,performance,portability \
    --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet -I src -I tools \
    src/ tools/ ||
    failed+=(cppcheck)

echo "clang-tidy: src/, tools/ and tests/"
# Every file again (the preset cleans first): a changed .clang-tidy does not
# make an object out of date.
if ! { cmake --preset lint && cmake --build --preset lint --parallel "$(nproc)"; }; then
    failed+=(clang-tidy)
fi

if [ "${#failed[@]}" -gt 0 ]; then
    echo "lint failed: ${failed[*]}"
    exit 1
fi
echo "lint passed"
