#!/usr/bin/env bash
# A folder deeper than Windows's old limit of 260 characters, as a mod
# manager's folders can be: the merge is written there, and written again
# over the first. Under Wine alone (its drive Z: is /); winepath cuts such a
# path short, so it is written out here.
#
#   long_path.sh TOOL
# QUORVEL_E2E_LAUNCHER is the emulator (wine).
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
if [ -z "$launcher" ]; then
    echo "needs Wine (QUORVEL_E2E_LAUNCHER), whose drive Z: is the root"
    exit 77
fi
make_scratch deep
long=$scratch
while [ "${#long}" -lt 300 ]; do
    long=$long/a-folder-of-a-mod-manager-with-a-long-name
done
mkdir -p "$long"
copy_inputs "$long"
windows_long="Z:${long//\//\\}"
arguments_for "$windows_long\\merged.osp"
arguments[0]="$windows_long\\${arguments[0]}"
arguments[2]="$windows_long\\${arguments[2]}"

failures=0
for run in first second; do
    said=$(echo yes | run_tool "$tool" "${arguments[@]}" 2>&1 | without_cr | tail -n 1)
    if [ "$said" != "$(expected_success)" ]; then
        echo "the $run run into a path of ${#windows_long} characters ended with '$said'"
        failures=$((failures + 1))
    elif ! cmp -s <(sed 's/$/\r/' "$(expected_merge)") "$long/merged.osp"; then
        echo "the $run run wrote other bytes than the merge"
        failures=$((failures + 1))
    fi
done
[ "$failures" = 0 ]
