#!/usr/bin/env bash
# Runs that write one output file at the same time take turns, so that none
# loses what another wrote: ten runs at once into an existing collection and
# ten into a file not yet made each add an outfit of their own, and every
# outfit is in the file at the end. A run that finds the file held by
# another says so once, and goes on when it is free.
#
#   parallel_runs.sh TOOL
set -u

tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
launcher=${QUORVEL_E2E_LAUNCHER:-}
fixtures=$(cd "$(dirname "$0")/../e2e/fixtures" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-parallel.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
cp "$fixtures/osp1.osp" "$fixtures/osp2.osp" "$scratch/"
cd "$scratch" || exit 2

failures=0
fail() {
    echo "FAIL [$label]: $*"
    failures=$((failures + 1))
}

# merge OUTPUT NAME: one run into OUTPUT that adds the outfit NAME.
merge() {
    # shellcheck disable=SC2086 # the launcher is a command with its options
    echo yes | $launcher "$tool" osp1.osp "Outfit One" osp2.osp "Outfit Two" merged.nif "$1" MergedData \
        'meshes\merged' merged "$2"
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
        [ "$(tail -n 1 "out-$run.txt" | tr -d '\r')" = Success ] ||
            fail "run $run said: $(tail -n 2 "out-$run.txt")"
    done
    expect_outfits "$output" "${names[@]}"
    [ -z "$(find . -name '*.tmp')" ] || fail "temporary files were left: $(find . -name '*.tmp')"
done

# hold_and_merge LOCKED OUTPUT: while this script holds the lock on LOCKED (the
# file, or the folder where the file is not made yet), a run into OUTPUT
# says that it waits, and merges once the lock is let go.
hold_and_merge() {
    local locked=$1 output=$2
    exec 9<"$locked"
    flock -x 9
    merge "$output" Waited >waited.txt 2>&1 9<&- &
    local pid=$!
    for _ in $(seq 200); do
        grep -q '^Waiting for another run' waited.txt && break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null || fail "the run did not wait: $(tail -n 2 waited.txt)"
    exec 9<&-
    wait "$pid" || fail "the run ended with status $?"
    [ "$(sed -n '/^Output file /,$p' waited.txt)" = "$(printf '%s\n' \
        "Output file \"$output\" will be written to. Type 'yes' to proceed, anything else will abort." \
        "Waiting for another run writing output_file to finish" Success)" ] ||
        fail "the run said: $(sed -n '/^Output file /,$p' waited.txt)"
    expect_outfits "$output" Waited
}

[ -n "$launcher" ] && exit $((failures > 0))
label="a run waits for the lock on an existing file"
hold_and_merge collection.osp collection.osp
label="a run waits for the lock on the folder of a file not yet made"
rm -f later.osp
hold_and_merge . later.osp

[ "$failures" = 0 ]
