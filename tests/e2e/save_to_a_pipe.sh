#!/usr/bin/env bash
# Saves into a named pipe, as a script does that hands the merged project on
# to another program: the pipe gets the whole project, written directly (a
# pipe cannot be replaced, and holds nothing to lose), and is never read.
# The run is the reference case's of tests/lib.sh, into a pipe.
#
#   save_to_a_pipe.sh TOOL
# QUORVEL_E2E_LAUNCHER, when set, is put in front of TOOL.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
make_scratch pipe
copy_inputs "$scratch"
inputs=$(find "$scratch" -mindepth 1 | wc -l)
mkfifo "$scratch/merged.osp"
arguments_for merged.osp

# The reader holds the pipe open until the tool has written and closed it.
cat "$scratch/merged.osp" >"$scratch/received" &
reader=$!
# shellcheck disable=SC2086 # the launcher is a command with its options
(cd "$scratch" && echo yes | timeout 60 $launcher "$tool" "${arguments[@]}") \
    >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
# A tool that never opened the pipe leaves the reader waiting for a writer.
for _ in $(seq 50); do
    kill -0 "$reader" 2>/dev/null || break
    sleep 0.1
done
kill "$reader" 2>/dev/null
wait "$reader" 2>/dev/null

failures=0
[ "$status" = 0 ] || { echo "exit status $status, expected 0"; failures=1; }
[ "$(tail -n 1 "$scratch/stdout")" = "$(expected_success)" ] ||
    { echo "last line: '$(tail -n 1 "$scratch/stdout")'"; failures=1; }
[ -s "$scratch/stderr" ] && { echo "standard error: $(head -c 200 "$scratch/stderr")"; failures=1; }
cmp -s "$(expected_merge)" "$scratch/received" ||
    { echo "the pipe got other bytes than the merged project:"; diff "$(expected_merge)" "$scratch/received" | head -n 20; failures=1; }
[ -p "$scratch/merged.osp" ] || { echo "the pipe is no longer a pipe"; failures=1; }
# The inputs, the pipe, and what this script wrote.
[ "$(find "$scratch" -mindepth 1 | wc -l)" = $((inputs + 4)) ] ||
    { echo "files were left: $(ls -A "$scratch")"; failures=1; }
[ "$failures" = 0 ]
