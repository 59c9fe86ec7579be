#!/usr/bin/env bash
# Installs what the build and the tests need, builds quorvel with warnings as
# errors, in build-test/ (build/ is the release build that merge-example.sh
# makes and cmake --install installs), and runs the whole test suite. Tests
# that cannot run here are skipped; each is listed at the end with why.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libgtest-dev libmimalloc-dev acl perl
cmake --preset test
cmake --build --preset test --parallel "$(nproc)"

summary=$(mktemp "${TMPDIR:-/tmp}/quorvel-ctest.XXXXXX")
trap 'rm -f "$summary"' EXIT
status=0
ctest --preset test --parallel "$(nproc)" | tee "$summary" || status=$?

# ctest lists a skipped test without its reason; the reason is the first line
# of its own that the test printed (after GoogleTest's frame lines).
skipped=$(sed -n -E 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$summary")
if [ -n "$skipped" ]; then
    echo
    echo "Skipped, and why:"
    awk -v names="$skipped" '
        BEGIN { count = split(names, list, "\n"); for (i = 1; i <= count; i++) wanted[list[i]] = 1 }
        /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); output = 0; next }
        /^Output:$/ { output = 1; reason = ""; next }
        /^<end of output>$/ { if (name in wanted) printf "    %s: %s\n", name, reason; output = 0; next }
        output && reason == "" && !/^(Running main|Note: Google Test|\[|-+$)/ && !/: Skipped$/ { reason = $0 }
    ' build-test/Testing/Temporary/LastTest.log
fi
exit "$status"
