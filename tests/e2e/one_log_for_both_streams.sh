#!/usr/bin/env bash
# Both streams into one file (`>log 2>&1`, as a script keeps a log): the log
# holds what the run prints on standard output, Success last, and only then
# the warning lines of standard error. The case warnings-of-each-kind gives
# the inputs, the arguments and both streams as expected.
#
#   one_log_for_both_streams.sh TOOL
# QUORVEL_E2E_LAUNCHER, when set, is put in front of TOOL.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
read_run "$e2e_cases/warnings-of-each-kind" || exit 2
make_scratch log
mkdir "$scratch/work"
lay_inputs "$scratch/work" || exit 2
write_stdin "$scratch/stdin"
cat "$(golden_file stdout)" "$(golden_file stderr)" >"$scratch/expected"

(cd "$scratch/work" && exec_tool "$tool" "${run_args[@]}" <"$scratch/stdin" >"$scratch/log" 2>&1)
status=$?
[ "$status" = "$run_status" ] || { echo "exit status $status"; exit 1; }
if ! cmp -s "$scratch/expected" <(without_cr <"$scratch/log"); then
    echo "the log is not standard output, then standard error:"
    diff "$scratch/expected" <(without_cr <"$scratch/log") | head -n 20
    exit 1
fi
