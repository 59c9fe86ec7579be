#!/usr/bin/env bash
# Generates the inputs, builds and runs the benchmarks, times the real program
# as a whole process, and prints the summary table that bench/README.md shows.
#
#   bench/run.sh [SIZES]      sliders per outfit, comma-separated
#                             (default 1000,3000,10000,30000,100000,300000)
# Both outfits of a size share every slider name: the worst case for folding.
set -eu
cd "$(dirname "$0")/.."
sizes=${1:-1000,3000,10000,30000,100000,300000}

bench/prepare.sh "$sizes"
data=$PWD/build-bench/data

results=build-bench/results.txt
# The repetitions of all benchmarks run interleaved, in random order, so that
# a machine that slows down for a while slows each of them alike; each
# reports the minimum of its repetitions, the least disturbed.
build-bench/bench/quorvel_benchmark --data="$data" --sliders="$sizes" --benchmark_color=false \
    --benchmark_min_time=5 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true |
    tee "$results"

echo
echo "In one benchmark run (the least of five repetitions):"
echo
echo "| sliders per outfit | ideal floor | buffered floor | design floor | whole run | whole / buffered | without warnings | warnings' share | their stage | its share | whole run per slider |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
awk -v sizes="$sizes" '
    # Google Benchmark writes counters with SI prefixes: 5.4us, 730ns.
    function value(text,    number, unit) {
        number = text + 0
        unit = substr(text, length(number "") + 1)
        if (unit ~ /^ns/) return number * 1e-3
        if (unit ~ /^ms/) return number * 1e3
        return number
    }
    / *_min / {
        split($1, name, "/")
        key = name[1] SUBSEP name[2]
        time[key] = $2
        for (i = 1; i <= NF; i++) {
            if ($i ~ /^per_slider=/) { sub(/per_slider=/, "", $i); slider[key] = value($i) }
        }
    }
    END {
        count = split(sizes, order, ",")
        for (i = 1; i <= count; i++) {
            n = order[i]
            ideal = time["IdealFloor" SUBSEP n]; buffered = time["BufferedFloor" SUBSEP n]
            whole = time["WholeRun" SUBSEP n]
            without = time["WholeRunWithoutWarnings" SUBSEP n]
            stage = time["MergeAndWarn" SUBSEP n] - time["Merge" SUBSEP n]
            printf "| %d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f | %.1f ms | %.0f%% | %.1f ms | %.0f%% | %.2f us |\n",
                n, ideal, buffered, time["DesignFloor" SUBSEP n], whole, whole / buffered, without,
                100 * (whole - without) / whole, stage, 100 * stage / whole, slider["WholeRun" SUBSEP n]
        }
    }' "$results"

# best_of_three OUTPUT COMMAND...: "seconds kilobytes" of the fastest of three
# runs, answering yes, as /usr/bin/time measures them. OUTPUT is removed
# before each run, so that each writes a new file, as a first merge does.
best_of_three() {
    local output=$1 best='' measured
    shift
    for _ in 1 2 3; do
        rm -f "$output"
        measured=$(echo yes | /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -n 1)
        if [ -z "$best" ] || awk -v a="${measured% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then
            best=$measured
        fi
    done
    echo "$best"
}

echo
echo "As whole processes, the buffered floor (bench/ideal_floor.cpp --buffered) and quorvel, best of three:"
echo
echo "| sliders per outfit | buffered floor | quorvel | quorvel / floor | quorvel per slider | floor peak | quorvel peak | quorvel / floor peak |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
cd "$data"
for sliders in ${sizes//,/ }; do
    floor=$(best_of_three "floor-$sliders.osp" ../bench/quorvel_ideal_floor --buffered "sliders-$sliders-1.osp" \
        "sliders-$sliders-2.osp" "floor-$sliders.osp")
    tool=$(best_of_three "merged-$sliders.osp" ../src/quorvel "sliders-$sliders-1.osp" "Outfit 1" \
        "sliders-$sliders-2.osp" "Outfit 2" merged.nif "merged-$sliders.osp" Merged \
        'meshes\merged' merged Merged)
    awk -v n="$sliders" -v fs="${floor% *}" -v fk="${floor#* }" -v ts="${tool% *}" -v tk="${tool#* }" \
        'BEGIN { printf "| %d | %.2f s | %.2f s | %.2f | %.2f us | %.0f MB | %.0f MB | %.2f |\n",
                 n, fs, ts, ts / fs, ts * 1e6 / (2 * n), fk / 1024, tk / 1024, tk / fk }'
done
