#!/usr/bin/env bash
# Talks with the built tool through two pipes, as a script or a front end
# does: waits until the prompt has arrived, and only then answers. A tool
# that left the prompt in its output buffer while it waited for the answer
# would never show it, and this script would give up after a minute. The
# run is the reference case's of tests/lib.sh, and so are the prompt, what
# follows the answer and the file written.
#
#   prompt_before_answer.sh TOOL
# QUORVEL_E2E_LAUNCHER, when set, is put in front of TOOL.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
make_scratch prompt
copy_inputs "$scratch"
arguments_for merged.osp

coproc TOOL {
    cd "$scratch" && exec_tool "$tool" "${arguments[@]}" 2>"$scratch/stderr"
}
# shellcheck disable=SC2153 # set by coproc
tool_pid=$TOOL_PID
from_tool=${TOOL[0]}
to_tool=${TOOL[1]}

prompt=$(expected_prompt merged.osp)
seen=0
while IFS= read -r -t 60 line <&"$from_tool"; do
    if [ "${line%$'\r'}" = "$prompt" ]; then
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
rest=$(without_cr <&"$from_tool")
wait "$tool_pid"
status=$?
failures=0
[ "$rest" = "$(expected_success)" ] ||
    { echo "after the answer: '$rest', expected '$(expected_success)'"; failures=1; }
[ "$status" = 0 ] || { echo "exit status $status, expected 0"; failures=1; }
[ -s "$scratch/stderr" ] && { echo "standard error: $(head -c 200 "$scratch/stderr")"; failures=1; }
cmp -s "$(expected_merge)" <(without_cr <"$scratch/merged.osp" 2>/dev/null) ||
    { echo "merged.osp was not written as the reference case writes it"; failures=1; }
[ "$failures" = 0 ]
