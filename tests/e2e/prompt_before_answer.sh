#!/usr/bin/env bash
# Talks with the built tool through two pipes, as a script or a front end
# does: waits until the prompt has arrived, and only then answers. A tool
# that left the prompt in its output buffer while it waited for the answer
# would never show it, and this script would give up after a minute.
#
#   prompt_before_answer.sh TOOL
# QUORVEL_E2E_LAUNCHER, when set, is put in front of TOOL.
set -u

tool=$1
launcher=${QUORVEL_E2E_LAUNCHER:-}
fixtures=$(cd "$(dirname "$0")/fixtures" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-prompt.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
cp "$fixtures/osp1.osp" "$fixtures/osp2.osp" "$scratch/"

coproc TOOL {
    cd "$scratch" && exec $launcher "$tool" osp1.osp "Outfit One" osp2.osp "Outfit Two" \
        merged.nif merged.osp MergedData 'meshes\merged' merged "Merged Outfit" 2>"$scratch/stderr"
}
# shellcheck disable=SC2153 # set by coproc
tool_pid=$TOOL_PID
from_tool=${TOOL[0]}
to_tool=${TOOL[1]}

prompt='Output file "merged.osp" will be written to. Type '"'yes'"' to proceed, anything else will abort.'
seen=0
while IFS= read -r -t 60 line <&"$from_tool"; do
    if [ "$line" = "$prompt" ]; then
        seen=1
        break
    fi
done
if [ "$seen" != 1 ]; then
    echo "the prompt did not arrive before the answer was given"
    kill "$tool_pid" 2>/dev/null
    exit 1
fi

echo yes >&"$to_tool"
rest=$(cat <&"$from_tool")
wait "$tool_pid"
status=$?
failures=0
[ "$rest" = "Success" ] || { echo "after the answer: '$rest', expected 'Success'"; failures=1; }
[ "$status" = 0 ] || { echo "exit status $status, expected 0"; failures=1; }
[ -s "$scratch/stderr" ] && { echo "standard error: $(head -c 200 "$scratch/stderr")"; failures=1; }
grep -q '<SliderSet name="Merged Outfit">' "$scratch/merged.osp" 2>/dev/null ||
    { echo "merged.osp was not written"; failures=1; }
[ "$failures" = 0 ]
