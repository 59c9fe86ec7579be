#!/usr/bin/env bash
# Times a first merge by quorvel (into a new file) and the durable ideal floor
# (ideal_floor.cpp) as whole processes, and prints the medians of their wall
# time and peak memory as a table. Each round runs both programs once at
# every size, in a random order, so that a machine that slows down for a
# while slows each alike.
#
#   bench/first-merge.sh [ROUNDS [SIZES]]    default 11 rounds of
#                                            1000,10000,100000,300000 sliders
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-11}
sizes=${2:-1000,10000,100000,300000}

bench/prepare.sh "$sizes"
build=$PWD/build-bench
cd "$build/data"
measured=$(mktemp)
runs=$(mktemp)
trap 'rm -f "$measured" "$runs"' EXIT

# run PROGRAM SLIDERS: appends "PROGRAM SLIDERS NANOSECONDS KILOBYTES" to the
# runs. The peak comes from /usr/bin/time, a small process whose own pages
# before the exec do not count against the program's.
run() {
    local program=$1 sliders=$2 output start end
    output=$program-$sliders.osp
    rm -f "$output"
    start=$(date +%s%N)
    if [ "$program" = floor ]; then
        /usr/bin/time -f %M -o "$measured" "$build/bench/quorvel_ideal_floor" \
            "sliders-$sliders-1.osp" "sliders-$sliders-2.osp" "$output" </dev/null
    else
        echo yes | /usr/bin/time -f %M -o "$measured" "$build/src/quorvel" \
            "sliders-$sliders-1.osp" "Outfit 1" "sliders-$sliders-2.osp" "Outfit 2" merged.nif \
            "$output" Merged 'meshes\merged' merged Merged >/dev/null
    fi
    end=$(date +%s%N)
    [ -s "$output" ] || { echo "no output from $program at $sliders sliders" >&2; exit 1; }
    rm -f "$output"
    echo "$program $sliders $((end - start)) $(tail -n 1 "$measured")" >>"$runs"
}

for ((round = 1; round <= rounds; round++)); do
    for sliders in ${sizes//,/ }; do
        echo "floor $sliders"
        echo "quorvel $sliders"
    done | shuf | while read -r program sliders; do
        run "$program" "$sliders"
    done
    echo "round $round of $rounds done, load average $(cut -d ' ' -f 1-3 /proc/loadavg)" >&2
done

echo "| sliders per outfit | ideal floor | quorvel | quorvel / ideal | ideal peak | quorvel peak | quorvel / ideal peak |"
echo "|---:|---:|---:|---:|---:|---:|---:|"
# The median of each program's times and of its peaks, at each size.
awk -v sizes="$sizes" '
    function median(values, count,    i, j, swap) {
        for (i = 2; i <= count; i++) {
            for (j = i; j > 1 && values[j - 1] > values[j]; j--) {
                swap = values[j]; values[j] = values[j - 1]; values[j - 1] = swap
            }
        }
        return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
    }
    {
        key = $1 SUBSEP $2
        count[key]++
        time[key, count[key]] = $3 / 1e9
        peak[key, count[key]] = $4 / 1024
    }
    END {
        split(sizes, order, ",")
        for (i = 1; i in order; i++) {
            n = order[i]
            for (p = 1; p <= 2; p++) {
                program = p == 1 ? "floor" : "quorvel"
                key = program SUBSEP n
                for (k = 1; k <= count[key]; k++) { t[k] = time[key, k]; m[k] = peak[key, k] }
                seconds[program] = median(t, count[key])
                mebibytes[program] = median(m, count[key])
            }
            printf "| %d | %.3f s | %.3f s | %.2f | %.0f MiB | %.0f MiB | %.2f |\n", n,
                seconds["floor"], seconds["quorvel"], seconds["quorvel"] / seconds["floor"],
                mebibytes["floor"], mebibytes["quorvel"], mebibytes["quorvel"] / mebibytes["floor"]
        }
    }' "$runs"
