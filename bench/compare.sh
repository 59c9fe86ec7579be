#!/usr/bin/env bash
# Times the buffered floor, an earlier build of quorvel and this one as whole
# processes, interleaved: each round runs the three in a new random order, so
# that a machine that slows down for a while slows each alike. Prints the
# median of the rounds' times and peak memories, with the spread of the
# ratios to the floor's median as the noise.
#
#   bench/compare.sh EARLIER_QUORVEL [SIZES] [ROUNDS]
#                    SIZES: sliders per outfit, comma-separated, each a first
#                    merge into a new file; `project` for the outfits of
#                    1,000 sliders merged into a copy of a project of 200
#                    outfits (default 1000,10000,100000,300000,project);
#                    ROUNDS default 9
# It builds build-bench/ and generates the inputs into build-bench/data/
# first (bench/prepare.sh).
set -eu
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
    echo "usage: $0 EARLIER_QUORVEL [SIZES] [ROUNDS]" >&2
    exit 2
fi
earlier=$(realpath "$1")
sizes=${2:-1000,10000,100000,300000,project}
rounds=${3:-9}
bench/prepare.sh "${sizes//project/1000}"
data=$PWD/build-bench/data
floor=$PWD/build-bench/bench/quorvel_ideal_floor
current=$PWD/build-bench/src/quorvel
for program in "$earlier" "$floor" "$current"; do
    [ -x "$program" ] || { echo "$0: no program $program " >&2; exit 2; }
done

# run SIZE WHICH: "microseconds kilobytes" of one run into a new file, or
# into a new copy of the project of 200 outfits, answering yes.
run() {
    local sliders=$1 which=$2 output start end kilobytes
    output=$data/compare-$which-$sliders.osp
    rm -f "$output"
    local inputs=("$data/sliders-$sliders-1.osp" "$data/sliders-$sliders-2.osp")
    local existing=()
    if [ "$sliders" = project ]; then
        inputs=("$data/sliders-1000-1.osp" "$data/sliders-1000-2.osp")
        existing=("$data/project-200.osp")
        cp "${existing[0]}" "$output"
    fi
    local command
    case $which in
        floor) command=("$floor" --buffered "${inputs[@]}" "${existing[@]}" "$output") ;;
        *)
            [ "$which" = earlier ] && command=("$earlier") || command=("$current")
            command+=("${inputs[0]}" "Outfit 1" "${inputs[1]}" "Outfit 2" merged.nif "$output"
                Merged 'meshes\merged' merged Merged)
            ;;
    esac
    start=$(date +%s%N)
    kilobytes=$(echo yes | /usr/bin/time -f '%M' "${command[@]}" 2>&1 >/dev/null | tail -n 1)
    end=$(date +%s%N)
    rm -f "$output"
    echo "$(((end - start) / 1000)) $kilobytes"
}

measured=$(mktemp)
trap 'rm -f "$measured"' EXIT
for sliders in ${sizes//,/ }; do
    for _ in $(seq "$rounds"); do
        for which in $(printf 'floor\nearlier\ncurrent\n' | shuf); do
            echo "$sliders $which $(run "$sliders" "$which")" >>"$measured"
        done
    done
done

echo "Medians of $rounds interleaved runs as whole processes (the ratios' range in brackets):"
echo
echo "| sliders per outfit | buffered floor | earlier | earlier / floor | this build | this / floor | floor peak | earlier peak | earlier / floor peak | this peak | this / floor peak |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for sliders in ${sizes//,/ }; do
    awk -v n="$sliders" -f bench/statistics.awk -f /dev/stdin "$measured" <<'EOF'
        $1 == n "" { count[$2]++; time[$2, count[$2]] = $3 / 1e3; peak[$2, count[$2]] = $4 / 1024 }
        END {
            medians(time, count, mt)
            medians(peak, count, mp)
            for (i = 1; i <= count["earlier"]; i++) e[i] = time["earlier", i]
            for (i = 1; i <= count["current"]; i++) c[i] = time["current", i]
            printf "| %s | %.0f ms | %.0f ms | %.2f (%s) | %.0f ms | %.2f (%s) | %.0f MB | %.0f MB | %.2f | %.0f MB | %.2f |\n",
                n == "project" ? "into 200 outfits" : n, mt["floor"], mt["earlier"], mt["earlier"] / mt["floor"],
                range(e, count["earlier"], mt["floor"]), mt["current"], mt["current"] / mt["floor"],
                range(c, count["current"], mt["floor"]), mp["floor"], mp["earlier"],
                mp["earlier"] / mp["floor"], mp["current"], mp["current"] / mp["floor"]
        }
EOF
done
