#!/usr/bin/env bash
# What keeps the end-to-end cases short, checked so that it stays true: no
# two files of the cases and fixtures hold the same bytes (what several runs
# share is a fixture that each names), every file of a case is one that a run
# of it reads, and every fixture is named by a run.
#
#   check_case_files.sh
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
failures=0

copies=$(cd "$tests_dir/.." && find tests/e2e/cases tests/e2e/fixtures -type f ! -empty ! -name case -exec sha256sum {} + |
    sort | uniq -w 64 --all-repeated=separate | cut -c 67-)
if [ -n "$copies" ]; then
    printf 'files that hold the same bytes (name one fixture instead):\n%s\n' "$copies"
    failures=$((failures + 1))
fi

# read_by_a_run ENTRY: whether a run of the case reads ENTRY, a path in the
# case folder, where `runs` holds the prefix of each run's own files.
read_by_a_run() {
    local prefix
    [ "$1" = case ] && return 0
    for prefix in "${runs[@]}"; do
        case $1 in
            "$prefix"stdout | "$prefix"stderr | "$prefix"stdin | "$prefix"in | "$prefix"in/* | "$prefix"out | \
                "$prefix"out/*) return 0 ;;
            "${prefix%/}") [ -n "$prefix" ] && return 0 ;;
        esac
    done
    return 1
}

named=()
for case_dir in "$e2e_cases"/*/; do
    case_dir=${case_dir%/}
    mapfile -t variants < <(case_variants "$case_dir")
    [ "${#variants[@]}" -gt 0 ] || variants=("")
    runs=()
    for variant in "${variants[@]}"; do
        runs+=("${variant:+$variant/}")
        read_run "$case_dir" "$variant" || failures=$((failures + 1))
        named+=("${run_fixture_names[@]}")
    done
    while IFS= read -r -d '' entry; do
        entry=${entry#"$case_dir"/}
        read_by_a_run "$entry" && continue
        echo "tests/${case_dir#"$tests_dir"/}/$entry: no run of the case reads it"
        failures=$((failures + 1))
    done < <(find "$case_dir" -mindepth 1 -print0)
done

while IFS= read -r -d '' fixture; do
    fixture=${fixture#"$e2e_fixtures"/}
    for name in "${named[@]}"; do
        case $fixture in "$name" | "$name"/*) continue 2 ;; esac
    done
    echo "tests/e2e/fixtures/$fixture: no run names it"
    failures=$((failures + 1))
done < <(find "$e2e_fixtures" -type f -print0)

[ "$failures" = 0 ]
