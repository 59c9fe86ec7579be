#!/usr/bin/env bash
# Saves into a named pipe, as a script does that hands the merged project on
# to another program: the pipe gets the whole project, written directly (a
# pipe cannot be replaced, and holds nothing to lose), and is never read.
#
#   save_to_a_pipe.sh TOOL
# QUORVEL_E2E_LAUNCHER, when set, is put in front of TOOL.
set -u

tool=$1
launcher=${QUORVEL_E2E_LAUNCHER:-}
fixtures=$(cd "$(dirname "$0")/fixtures" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-pipe.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
cp "$fixtures/osp1.osp" "$fixtures/osp2.osp" "$scratch/"
mkfifo "$scratch/merged.osp"

# The reader holds the pipe open until the tool has written and closed it.
cat "$scratch/merged.osp" >"$scratch/received" &
reader=$!
# shellcheck disable=SC2086 # the launcher is a command with its options
(cd "$scratch" && echo yes | timeout 60 $launcher "$tool" osp1.osp "Outfit One" osp2.osp \
    "Outfit Two" merged.nif merged.osp MergedData 'meshes\merged' merged "Merged Outfit") \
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
[ "$(tail -n 1 "$scratch/stdout")" = Success ] ||
    { echo "last line: '$(tail -n 1 "$scratch/stdout")'"; failures=1; }
[ -s "$scratch/stderr" ] && { echo "standard error: $(head -c 200 "$scratch/stderr")"; failures=1; }
cmp -s "$fixtures/merged.osp" "$scratch/received" ||
    { echo "the pipe got other bytes than the merged project:"; diff "$fixtures/merged.osp" "$scratch/received" | head -n 20; failures=1; }
[ -p "$scratch/merged.osp" ] || { echo "the pipe is no longer a pipe"; failures=1; }
[ "$(find "$scratch" -mindepth 1 | wc -l)" = 6 ] ||
    { echo "files were left: $(ls -A "$scratch")"; failures=1; }
[ "$failures" = 0 ]
