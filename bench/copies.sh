#!/usr/bin/env bash
# Times quorvel --copy-data beside cp of the same data files followed by
# sync, as whole processes: two outfits in one BodySlide layout, each with
# FILES data files of SIZE bytes in its own data folder (one slider a file),
# merged into a new project whose folder gets all of them. quorvel's run
# also reads both projects, checks and hashes every file, writes the record
# and the project, and syncs each; cp and sync copy the files alone. Each
# round runs the two in a new random order into a new folder; prints the
# medians.
#
#   bench/copies.sh [ROUNDS] [FILES:SIZE,...]   (default 9 and 16:2000000,200:20000)
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-9}
layouts=${2:-16:2000000,200:20000}

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libbenchmark-dev libmimalloc-dev time
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel "$(nproc)" >/dev/null
program=$PWD/build-bench/src/quorvel

# make_layout FOLDER FILES SIZE: the BodySlide folder of the two outfits.
make_layout() {
    local outfit file
    [ -d "$1" ] && return
    mkdir -p "$1/SliderSets"
    for outfit in One Two; do
        mkdir -p "$1/ShapeData/$outfit"
        for file in $(seq "$2"); do
            head -c "$3" /dev/urandom >"$1/ShapeData/$outfit/$outfit$file.osd"
        done
        awk -v outfit="$outfit" -v files="$2" 'BEGIN {
            print "<SliderSetInfo version=\"1\">"
            printf "    <SliderSet name=\"%s\">\n", outfit
            printf "        <DataFolder>%s</DataFolder>\n", outfit
            printf "        <SourceFile>%s.nif</SourceFile>\n", outfit
            printf "        <OutputPath>meshes\\%s</OutputPath>\n", outfit
            printf "        <OutputFile GenWeights=\"true\">%s</OutputFile>\n", outfit
            printf "        <Shape target=\"%s\">%s</Shape>\n", outfit, outfit
            for (i = 1; i <= files; i++) {
                printf "        <Slider name=\"%s%d\" invert=\"false\" small=\"0\" big=\"100\">\n", outfit, i
                printf "            <Data name=\"%s%d\" target=\"%s\">%s%d.osd\\%s%d</Data>\n", outfit, i, outfit, outfit, i, outfit, i
                print "        </Slider>"
            }
            print "    </SliderSet>"
            print "</SliderSetInfo>"
        }' >"$1/SliderSets/$outfit.osp"
    done
}

# run LAYOUT MODE: the microseconds of one run into a new folder.
run() {
    local start end
    rm -rf "$1/ShapeData/Merged" "$1/SliderSets/Merged.osp" "$1/SliderSets/.quorvel"*
    start=$(date +%s%N)
    if [ "$2" = quorvel ]; then
        echo yes | "$program" --copy-data "$1/SliderSets/One.osp" One "$1/SliderSets/Two.osp" Two \
            Merged.nif "$1/SliderSets/Merged.osp" Merged 'meshes\merged' merged Merged >/dev/null
    else
        mkdir -p "$1/ShapeData/Merged"
        cp "$1/ShapeData/One/"* "$1/ShapeData/Two/"* "$1/ShapeData/Merged/"
        sync
    fi
    end=$(date +%s%N)
    echo "$(((end - start) / 1000))"
}

measured=$(mktemp)
trap 'rm -f "$measured"' EXIT
for layout in ${layouts//,/ }; do
    files=${layout%%:*} size=${layout#*:}
    folder=$PWD/build-bench/data/copies-$files-$size/BodySlide
    make_layout "$folder" "$files" "$size"
    for _ in $(seq "$rounds"); do
        for mode in $(printf 'cp\nquorvel\n' | shuf); do
            echo "$layout $mode $(run "$folder" "$mode")" >>"$measured"
        done
    done
done

echo "Medians of $rounds interleaved runs as whole processes (the ratios' range in brackets):"
echo
echo "| data files | cp and sync | quorvel --copy-data | quorvel / cp and sync |"
echo "|---:|---:|---:|---:|"
for layout in ${layouts//,/ }; do
    awk -v layout="$layout" -f bench/statistics.awk -f /dev/stdin "$measured" <<'EOF'
        $1 == layout { count[$2]++; time[$2, count[$2]] = $3 / 1e3 }
        END {
            medians(time, count, mt)
            for (i = 1; i <= count["quorvel"]; i++) q[i] = time["quorvel", i]
            split(layout, parts, ":")
            size = parts[2] >= 1e6 ? sprintf("%.0f MB", parts[2] / 1e6) : sprintf("%.0f KB", parts[2] / 1e3)
            printf "| 2 x %d of %s | %.0f ms | %.0f ms | %.2f (%s) |\n", parts[1], size,
                mt["cp"], mt["quorvel"], mt["quorvel"] / mt["cp"],
                range(q, count["quorvel"], mt["cp"])
        }
EOF
done
