#!/usr/bin/env bash
# Started from Explorer, quorvel.exe is alone on a console of its own, which
# closes with it: it ends every run with a line and waits for Enter there,
# also past the rest of the line that its answer was read from; without
# arguments it says how to give them, and project files dropped on it are
# listed with the command line that merges them. In the console of cmd.exe
# it does none of that. Wine makes a console of a terminal, which
# `script` gives it, with its keys from a pipe. Spaces come through as cursor
# moves, so what it shows is compared without escapes, spaces and line ends.
#
#   console_wait.sh TOOL
# QUORVEL_E2E_LAUNCHER is the emulator (wine).
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
if [ -z "$launcher" ]; then
    echo "needs Wine (QUORVEL_E2E_LAUNCHER): only Windows has a console of its own"
    exit 77
fi
if ! command -v script >/dev/null; then
    echo "needs script(1), which gives Wine a terminal to make a console of"
    exit 77
fi
make_scratch console
console_out=$scratch/shown
console_keys=$scratch/keys
mkdir "$scratch/run"
copy_inputs "$scratch/run"
arguments_for merged.osp

console_shows() {
    sed -E 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$console_out" | tr -d '\r\n ' | grep -q -F -- "$1"
}
# run_on_console COMMAND [LINE KEYS]...: runs COMMAND in a terminal; then, for
# each pair of LINE and KEYS, waits until LINE shows and the program has
# stayed two seconds more, and types KEYS. Sets console_status to the
# command's status, "waited no more" where it ended before a LINE's keys, or
# "never showed LINE".
run_on_console() {
    local command=$1
    shift
    rm -f "$console_keys" && mkfifo "$console_keys"
    timeout 120 script -qec "$command" /dev/null <"$console_keys" >"$console_out" 2>&1 &
    local pid=$!
    exec 3>"$console_keys"
    console_status=
    while [ "$#" -ge 2 ]; do
        local tries=0
        until console_shows "$1"; do
            tries=$((tries + 1))
            if [ "$tries" -gt 240 ] || ! kill -0 "$pid" 2>/dev/null; then
                console_status="never showed $1"
                break 2
            fi
            sleep 0.25
        done
        sleep 2
        kill -0 "$pid" 2>/dev/null || { console_status="waited no more after $1"; break; }
        printf '%s' "$2" >&3
        shift 2
    done
    exec 3>&-
    local status=0
    wait "$pid" || status=$?
    [ -n "$console_status" ] || console_status=$status
}

failures=0
press_enter=PressEntertoclosethiswindow.
# The last of the lines on how to give the arguments, right before the wait.
readme_line=mergesthem.README.md,besidequorvel.exeinitszip,showseverystep.
run_on_console "$launcher '$tool'" "$readme_line$press_enter" $'\r'
if [ "$console_status" != 1 ]; then
    echo "alone on its console, the usage text and the ways to give the arguments: $console_status"
    failures=$((failures + 1))
fi

# Two files dropped on it, by their Windows paths, as Explorer gives them.
# Their first two outfits: osp2.osp's one, then the first of osp1.osp's.
dropped_2=$(winepath -w "$scratch/run/osp2.osp" 2>/dev/null)
dropped_1=$(winepath -w "$scratch/run/osp1.osp" 2>/dev/null)
command_line=$(printf '"%s""%s""%s""%s"source_file' "$dropped_2" "Outfit Two" "$dropped_1" Other |
    tr -d ' ')
run_on_console "$launcher '$tool' '$dropped_2' '$dropped_1'" "$press_enter" $'\r'
if [ "$console_status" != 0 ] || [ -z "$dropped_1" ] || ! console_shows "$command_line" ||
    console_shows Usage:; then
    echo "alone on its console, two dropped files: $console_status, no command line, or the usage"
    failures=$((failures + 1))
fi

quoted=$(printf "'%s' " "${arguments[@]}")
run_on_console "cd '$scratch/run' && $launcher '$tool' $quoted" \
    "Type'yes'" $'yes\r' "$(expected_success)$press_enter" $'\r'
if [ "$console_status" != 0 ] || [ ! -f "$scratch/run/merged.osp" ]; then
    echo "alone on its console, a merge: $console_status"
    failures=$((failures + 1))
fi

run_on_console "$launcher cmd /c '$tool'"
if [ "$console_status" != 1 ] || console_shows "$press_enter" || console_shows "$readme_line"; then
    echo "in the console of cmd.exe: status $console_status, or it waited or guided"
    failures=$((failures + 1))
fi

run_on_console "cd '$scratch/run' && $launcher cmd /c '$tool' osp1.osp"
if [ "$console_status" != 1 ] || ! console_shows Usage: || console_shows "$press_enter"; then
    echo "in the console of cmd.exe, a project file: status $console_status, no usage, or it waited"
    failures=$((failures + 1))
fi
[ "$failures" = 0 ]
