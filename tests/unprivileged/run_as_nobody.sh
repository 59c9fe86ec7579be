#!/usr/bin/env bash
# Runs, as the unprivileged user nobody, the tests that a root run skips
# because root may write and read any file: the unit tests named
# *MayNotWrite* and the end-to-end runs marked `needs non-root`; and
# one that only root can set up: nobody replacing root's file in a group that
# nobody is in. CI runs as root, so this is how those tests run on every
# submission. Run as any other user it has nothing to add, and exits with
# status 77 (skipped).
#
#   run_as_nobody.sh UNIT_TESTS TOOL
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

unit_tests=$1
tool=$2
cases=$e2e_cases

if [ "$(id -u)" != 0 ]; then
    echo "not root: the ordinary run covers these tests as $(id -un)"
    exit 77
fi
if ! command -v setpriv >/dev/null; then
    echo "setpriv (util-linux) is not installed"
    exit 1
fi
as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)

# Everything nobody runs is copied where nobody may read it: the build and
# the clone may be in root's home.
make_scratch nobody
chmod 755 "$scratch"
# The runner finds the shared fixtures and tests/lib.sh beside itself, as in
# the repository.
e2e=$scratch/tests/e2e
mkdir -p "$scratch/tmp" "$e2e/cases"
chown nobody "$scratch/tmp"
cp "$unit_tests" "$scratch/unit_tests"
cp "$tool" "$scratch/quorvel"
cp "$tests_dir/lib.sh" "$scratch/tests/"
cp "$tests_dir/e2e/run_case.sh" "$e2e/"
cp -a "$e2e_fixtures" "$e2e/"
chmod -R a+rX "$scratch"
run() {
    "${as_nobody[@]}" env -i PATH="$PATH" TMPDIR="$scratch/tmp" HOME="$scratch/tmp" \
        ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$@"
}

failures=0
output=$(run "$scratch/unit_tests" --gtest_filter='*MayNotWrite*' 2>&1)
status=$?
if [ "$status" != 0 ] || ! grep -q '^\[  PASSED  \] [1-9]' <<<"$output" ||
    grep -q '^\[  SKIPPED \]' <<<"$output"; then
    echo "FAILED as nobody: unit tests *MayNotWrite* (status $status)"
    echo "$output" | tail -n 30
    failures=$((failures + 1))
else
    echo "passed as nobody: $(grep '^\[  PASSED  \]' <<<"$output")"
fi

ran=0
for case_dir in "$cases"/*/; do
    case_dir=${case_dir%/}
    name=$(basename "$case_dir")
    mapfile -t variants < <(case_variants "$case_dir")
    [ "${#variants[@]}" -gt 0 ] || variants=("")
    for variant in "${variants[@]}"; do
        read_run "$case_dir" "$variant" || exit 2
        [[ " ${run_needs[*]%%: *} " == *" non-root "* ]] || continue
        cp -a "$case_dir" "$e2e/cases/"
        chmod -R a+rX "$e2e/cases/$name"
        test_name=e2e.$name${variant:+.$variant}
        if output=$(run bash "$e2e/run_case.sh" "$scratch/quorvel" "$e2e/cases/$name" "$variant" 2>&1); then
            echo "passed as nobody: $test_name"
        else
            printf 'FAILED as nobody: %s\n%s\n' "$test_name" "$output"
            failures=$((failures + 1))
        fi
        ran=$((ran + 1))
    done
done
[ "$ran" -gt 0 ] || { echo "no case is marked needs non-root"; failures=$((failures + 1)); }

# A file of another user's that nobody may write, in a group that nobody is
# in: the owner cannot be given, the group still can, and is.
group=100
shared=$scratch/shared-group
mkdir "$shared"
copy_inputs "$shared"
printf '<SliderSetInfo version="1">\n</SliderSetInfo>\n' >"$shared/merged.osp"
chown root:"$group" "$shared/merged.osp"
chmod 664 "$shared/merged.osp"
chown nobody "$shared"
chmod -R a+rX "$shared"
in_group=(setpriv --reuid=nobody --regid="$(id -g nobody)" --groups="$group" --)
arguments_for merged.osp
output=$(cd "$shared" && echo yes | "${in_group[@]}" "$scratch/quorvel" "${arguments[@]}" 2>&1)
if [ "${output##*$'\n'}" = "$(expected_success)" ] && [ "$(stat -c '%u %g %a' "$shared/merged.osp")" = "65534 $group 664" ]; then
    echo "passed as nobody: a replaced file keeps the group that nobody may give it"
else
    echo "FAILED as nobody: the replaced file is $(stat -c '%U:%G %a' "$shared/merged.osp"), expected nobody:$group 664"
    echo "$output" | tail -n 3
    failures=$((failures + 1))
fi

[ "$failures" = 0 ]
