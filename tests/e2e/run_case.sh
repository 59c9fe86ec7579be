#!/usr/bin/env bash
# Runs one end-to-end case against the built tool and compares, byte for byte,
# what it prints, its exit status and every file of its working folder.
#
#   run_case.sh TOOL CASE_FOLDER
#
# A case folder holds (args, stdout and status may come from each variant
# instead):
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
#               variant's `args`, `stdin`, `stdout` and `status` replace the
#               case's, its `in/` is laid over the case's
#   umask       (optional) the file mode creation mask the tool runs under,
#               in octal
#   modes       (optional) lines "MODE PATH", MODE in octal: PATH is given
#               MODE before the run where it exists, and must have MODE after
#               it (not checked for a Windows build)
#   stdin-unread  (optional) the tool must leave all of standard input unread
#   not-on-windows  (optional) why the case cannot hold for a Windows build
#   needs-root, needs-unprivileged-user  (optional) why the case holds only
#               for that kind of user; for the other it is skipped, with exit
#               status 77 (tests/unprivileged/run_as_nobody.sh runs the latter as
#               nobody when the suite runs as root)
# Standard error must stay empty, and /dev/null must still be a device.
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
if [ "$(id -u)" = 0 ] && [ -f "$case_dir/needs-unprivileged-user" ]; then
    cat "$case_dir/needs-unprivileged-user"
    exit 77
fi
if [ "$(id -u)" != 0 ] && [ -f "$case_dir/needs-root" ]; then
    cat "$case_dir/needs-root"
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
    local mode path
    if [ -f "$case_dir/modes" ] && [ "$windows" != 1 ]; then
        while read -r mode path; do
            [ -e "$work/$path" ] && chmod "$mode" "$work/$path"
        done <"$case_dir/modes"
    fi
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
    local stdout_file=$case_dir/stdout status_file=$case_dir/status
    [ -n "$variant" ] && [ -f "$variant/stdout" ] && stdout_file=$variant/stdout
    [ -n "$variant" ] && [ -f "$variant/status" ] && status_file=$variant/status
    cp "$stdout_file" "$expected/stdout"
    [ "$windows" = 1 ] && to_crlf "$expected/stdout"

    local stdin_file=$case_dir/stdin
    [ -n "$variant" ] && [ -f "$variant/stdin" ] && stdin_file=$variant/stdin
    [ -f "$stdin_file" ] || stdin_file=/dev/null

    local args_file=$case_dir/args
    [ -n "$variant" ] && [ -f "$variant/args" ] && args_file=$variant/args
    local args=()
    mapfile -t args <"$args_file"

    local mask
    mask=$(cat "$case_dir/umask" 2>/dev/null || umask)

    # Standard input through a descriptor of the runner's own, which shares
    # the tool's read position: what the tool leaves unread is read after it.
    exec 3<"$stdin_file"
    (cd "$work" && umask "$mask" && exec $launcher "$tool" "${args[@]}") \
        <&3 3<&- >"$scratch/$label/stdout" 2>"$scratch/$label/stderr"
    local status=$?
    cat <&3 >"$scratch/$label/unread"
    exec 3<&-

    local ok=1
    if ! cmp -s "$expected/stdout" "$scratch/$label/stdout"; then
        echo "[$label] standard output differs:"
        diff "$expected/stdout" "$scratch/$label/stdout" | head -n 40
        ok=0
    fi
    if [ "$status" != "$(cat "$status_file")" ]; then
        echo "[$label] exit status $status, expected $(cat "$status_file")"
        ok=0
    fi
    if [ -f "$case_dir/stdin-unread" ] && ! cmp -s "$stdin_file" "$scratch/$label/unread"; then
        echo "[$label] standard input was read; left unread: '$(head -c 80 "$scratch/$label/unread")'"
        ok=0
    fi
    if [ -f "$case_dir/modes" ] && [ "$windows" != 1 ]; then
        local actual
        while read -r mode path; do
            actual=$(stat -c %a "$work/$path" 2>/dev/null)
            if [ -z "$actual" ] || [ "$((8#$actual))" != "$((8#$mode))" ]; then
                echo "[$label] $path has mode ${actual:-(none)}, expected $mode"
                ok=0
            fi
        done <"$case_dir/modes"
    fi
    if [ ! -c /dev/null ]; then
        echo "[$label] /dev/null is no longer a device"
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
