#!/usr/bin/env bash
# Runs that write one output file at the same time take turns, so that none
# loses what another wrote: ten runs at once into an existing collection and
# ten into a file not yet made each add an outfit of their own, and every
# outfit is in the file at the end. A run that finds the file held by
# another says so once (what it says after the question is
# tests/race/expected/waited-for-the-lock, blessed as the fault tests'
# messages are), and goes on when it is free.
#
#   parallel_runs.sh TOOL
# QUORVEL_E2E_LAUNCHER, when set, is put in front of TOOL; the runs that
# wait for a lock this script holds then do not run.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
refuse_bless_in_ci
make_scratch parallel
copy_inputs "$scratch"
cd "$scratch" || exit 2

# merge OUTPUT NAME: one run into OUTPUT that adds the outfit NAME.
merge() {
    arguments_for "$1" "$2"
    echo yes | run_tool "$tool" "${arguments[@]}"
}

# expect_outfits FILE NAME...: FILE holds an outfit of each NAME, once.
expect_outfits() {
    local file=$1 name count
    shift
    for name in "$@"; do
        count=$(grep -cE "<SliderSet name=\"$name\"[ />]" "$file")
        [ "$count" = 1 ] || fail "$file holds the outfit '$name' $count times"
    done
}

for output in collection.osp new.osp; do
    label="ten runs at once into $output"
    names=()
    if [ "$output" = collection.osp ]; then
        printf '<SliderSetInfo version="1">\n    <SliderSet name="Kept"/>\n</SliderSetInfo>\n' >collection.osp
        names+=(Kept)
    fi
    pids=()
    for run in $(seq 10); do
        merge "$output" "Run $run" >"out-$run.txt" 2>&1 &
        pids+=($!)
        names+=("Run $run")
    done
    for run in $(seq 10); do
        wait "${pids[$((run - 1))]}" || fail "run $run ended with status $?"
        [ "$(tail -n 1 "out-$run.txt" | without_cr)" = "$(expected_success)" ] ||
            fail "run $run said: $(tail -n 2 "out-$run.txt")"
    done
    expect_outfits "$output" "${names[@]}"
    [ -z "$(find . -name '*.tmp')" ] || fail "temporary files were left: $(find . -name '*.tmp')"
done

# hold_and_merge LOCKED OUTPUT: while this script holds the lock on LOCKED
# (the file, or the folder where the file is not made yet), a run into
# OUTPUT says that it waits, and merges once the lock is let go.
hold_and_merge() {
    local locked=$1 output=$2 waiting
    waiting=$(sed -n 1p "$tests_dir/race/expected/waited-for-the-lock")
    exec 9<"$locked"
    flock -x 9
    merge "$output" Waited >waited.txt 2>waited.err 9<&- &
    local pid=$!
    for _ in $(seq 200); do
        grep -qxF -- "$waiting" waited.txt && break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null || fail "the run did not wait: $(tail -n 2 waited.txt)"
    exec 9<&-
    wait "$pid"
    local status=$?
    [ "$status" = 0 ] || fail "the run ended with status $status"
    sed "1,/^$(expected_prompt "$output" | sed 's/[][\.*^$/]/\\&/g')\$/d" waited.txt >said.txt
    local why
    why=$(expect_golden "$tests_dir/race/expected/waited-for-the-lock" said.txt "$status" waited.txt \
        waited.err .) || fail "$why"
    [ -n "$why" ] && echo "$why" && blessed=$((blessed + 1))
    expect_outfits "$output" Waited
}

if [ -z "$launcher" ]; then
    label="a run waits for the lock on an existing file"
    hold_and_merge collection.osp collection.osp
    label="a run waits for the lock on the folder of a file not yet made"
    rm -f later.osp
    hold_and_merge . later.osp
fi

end_blessing
[ "$failures" = 0 ]
