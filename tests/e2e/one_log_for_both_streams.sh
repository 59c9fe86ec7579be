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
case_dir=$e2e_cases/warnings-of-each-kind
make_scratch log
cp -a "$case_dir/in/." "$scratch/"
mapfile -t args <"$case_dir/args"

(cd "$scratch" && exec_tool "$tool" "${args[@]}" <"$case_dir/stdin" >log 2>&1)
status=$?
[ "$status" = "$(cat "$case_dir/status")" ] || { echo "exit status $status"; exit 1; }
if ! cmp -s <(cat "$case_dir/stdout" "$case_dir/stderr") <(without_cr <"$scratch/log"); then
    echo "the log is not standard output, then standard error:"
    diff <(cat "$case_dir/stdout" "$case_dir/stderr") <(without_cr <"$scratch/log") | head -n 20
    exit 1
fi
