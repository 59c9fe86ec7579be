#!/usr/bin/env bash
# Runs one end-to-end case against the built tool and compares, byte for byte,
# what it prints, its exit status and every file of its working folder.
#
#   run_case.sh TOOL CASE_FOLDER
#
# A case folder holds:
#   args        the arguments, one per line (an empty line is an empty argument)
#   stdin       standard input (optional; empty input when absent)
#   stdout      the expected standard output
#   status      the expected exit status
#   in/         the working folder before the run (optional)
#   repo-files  files of the repository to copy into the working folder, one
#               path per line, relative to the repository (optional)
#   out/        the files the run writes or replaces (optional); every other
#               file must come out as it went in, and no other file may appear
#   variants/   (optional) folders that each make a run of their own: a
#               variant's `args` and `stdin` replace the case's, its `in/` is
#               laid over the case's
#   not-on-windows  (optional) why the case cannot hold for a Windows build
# Standard error must stay empty.
#
# QUORVEL_E2E_LAUNCHER, when set, is put in front of TOOL (for example
# "wine"). QUORVEL_E2E_WINDOWS=1 expects what a Windows build gives: CR LF
# line ends in standard output and in the files the run writes; cases that
# hold a `not-on-windows` file are skipped, with exit status 77.
set -u

tool=$1
case_dir=$(cd "$2" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
launcher=${QUORVEL_E2E_LAUNCHER:-}
windows=${QUORVEL_E2E_WINDOWS:-0}
if [ "$windows" = 1 ] && [ -f "$case_dir/not-on-windows" ]; then
    cat "$case_dir/not-on-windows"
    exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-e2e.XXXXXX") || exit 2
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT

to_crlf() {
    sed 's/$/\r/' "$1" >"$1.crlf" && mv "$1.crlf" "$1"
}

failures=0

# run_variant LABEL VARIANT_FOLDER (empty for the case itself)
run_variant() {
    local label=$1 variant=$2
    local work=$scratch/$label/work expected=$scratch/$label/expected
    mkdir -p "$work" "$expected/tree"
    [ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/"
    [ -n "$variant" ] && [ -d "$variant/in" ] && cp -a "$variant/in/." "$work/"
    if [ -f "$case_dir/repo-files" ]; then
        while IFS= read -r file; do
            [ -n "$file" ] && cp -a "$repo/$file" "$work/"
        done <"$case_dir/repo-files"
    fi
    cp -a "$work/." "$expected/tree/"
    if [ -d "$case_dir/out" ]; then
        local written
        while IFS= read -r -d '' written; do
            cp -a "$case_dir/out/$written" "$expected/tree/$written"
            [ "$windows" = 1 ] && to_crlf "$expected/tree/$written"
        done < <(cd "$case_dir/out" && find . -type f -print0)
    fi
    cp "$case_dir/stdout" "$expected/stdout"
    [ "$windows" = 1 ] && to_crlf "$expected/stdout"

    local stdin_file=$case_dir/stdin
    [ -n "$variant" ] && [ -f "$variant/stdin" ] && stdin_file=$variant/stdin
    [ -f "$stdin_file" ] || stdin_file=/dev/null

    local args_file=$case_dir/args
    [ -n "$variant" ] && [ -f "$variant/args" ] && args_file=$variant/args
    local args=()
    mapfile -t args <"$args_file"

    (cd "$work" && exec $launcher "$tool" "${args[@]}") \
        <"$stdin_file" >"$scratch/$label/stdout" 2>"$scratch/$label/stderr"
    local status=$?

    local ok=1
    if ! cmp -s "$expected/stdout" "$scratch/$label/stdout"; then
        echo "[$label] standard output differs:"
        diff "$expected/stdout" "$scratch/$label/stdout" | head -n 40
        ok=0
    fi
    if [ "$status" != "$(cat "$case_dir/status")" ]; then
        echo "[$label] exit status $status, expected $(cat "$case_dir/status")"
        ok=0
    fi
    if [ -s "$scratch/$label/stderr" ]; then
        echo "[$label] standard error is not empty:"
        head -n 20 "$scratch/$label/stderr"
        ok=0
    fi
    if ! diff -r --no-dereference "$expected/tree" "$work" >"$scratch/$label/tree.diff"; then
        echo "[$label] working folder differs from what was expected:"
        head -n 40 "$scratch/$label/tree.diff"
        ok=0
    fi
    [ "$ok" = 1 ] || failures=$((failures + 1))
}

if [ -d "$case_dir/variants" ]; then
    for variant in "$case_dir"/variants/*/; do
        variant=${variant%/}
        run_variant "$(basename "$variant")" "$variant"
    done
else
    run_variant "case" ""
fi

[ "$failures" = 0 ]
