#!/usr/bin/env bash
# Times the merge of two meshes of about 50 MB each, made from numbers by
# quorvel_make_mesh (Skyrim Special Edition, 16 skinned tubes of 32,768
# vertices and 65,280 triangles each, two partitions, eight bones; mesh 2's
# shapes of other names, so that all of them are copied), beside its floor,
# as whole processes: the merge is quorvel --mesh on two outfits of one
# BodySlide layout (build-bench/data/meshes/), into a new project and data
# folder, as a modder runs it: it reads both projects and meshes, merges,
# writes the mesh, the record and the project, each synced; the floor
# (bench/mesh_floor.cpp) reads both meshes and writes one file of their
# size, synced. Each round runs the two in a new random order, so that a
# machine that slows down for a while slows each alike; prints the medians
# of time and peak memory, and the peak against the two meshes' size.
#
#   bench/meshes.sh [ROUNDS]    (default 9)
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-9}

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libbenchmark-dev libmimalloc-dev time
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel "$(nproc)" >/dev/null

data=$PWD/build-bench/data
mkdir -p "$data"
# make_mesh FILE PREFIX: the mesh of shapes "PREFIX 1" to "PREFIX 16".
make_mesh() {
    local arguments=(--body-parts '32,34') i
    for i in 1 2 3 4 5 6 7 8; do
        arguments+=(--bone "Bone $i")
    done
    for i in $(seq 16); do
        arguments+=(--shape "$2 $i=tube:128x256")
    done
    [ -f "$1" ] || build-bench/tools/quorvel_make_mesh "${arguments[@]}" "$1"
}
mesh_1=$data/mesh-1.nif
mesh_2=$data/mesh-2.nif
make_mesh "$mesh_1" First
make_mesh "$mesh_2" Second
output=$data/mesh-merged.nif
floor=build-bench/bench/quorvel_mesh_floor
program=build-bench/src/quorvel

# The layout: outfit One with mesh 1, outfit Two with mesh 2.
layout=$data/meshes/BodySlide
mkdir -p "$layout/SliderSets" "$layout/ShapeData/One" "$layout/ShapeData/Two"
ln -f "$mesh_1" "$layout/ShapeData/One/one.nif"
ln -f "$mesh_2" "$layout/ShapeData/Two/two.nif"
for outfit in One Two; do
    printf '<SliderSetInfo version="1">\n    <SliderSet name="%s">\n        <DataFolder>%s</DataFolder>\n        <SourceFile>%s.nif</SourceFile>\n        <OutputPath>meshes\\%s</OutputPath>\n        <OutputFile>%s</OutputFile>\n    </SliderSet>\n</SliderSetInfo>\n' \
        "$outfit" "$outfit" "${outfit,,}" "$outfit" "${outfit,,}" >"$layout/SliderSets/$outfit.osp"
done

# run MODE: "microseconds kilobytes" of one run into a new file.
run() {
    local start end kilobytes
    rm -rf "$output" "$layout/ShapeData/Merged" "$layout/SliderSets/Merged.osp"
    start=$(date +%s%N)
    if [ "$1" = floor ]; then
        kilobytes=$(/usr/bin/time -f '%M' "$floor" "$mesh_1" "$mesh_2" "$output" 2>&1 >/dev/null | tail -n 1)
    else
        kilobytes=$(echo yes | /usr/bin/time -f '%M' "$program" --mesh "$layout/SliderSets/One.osp" One \
            "$layout/SliderSets/Two.osp" Two merged.nif "$layout/SliderSets/Merged.osp" Merged \
            'meshes\merged' merged Merged 2>&1 >/dev/null | tail -n 1)
    fi
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $kilobytes"
}

measured=$(mktemp)
trap 'rm -f "$measured"' EXIT
for _ in $(seq "$rounds"); do
    for mode in $(printf 'floor\nmerge\n' | shuf); do
        echo "$mode $(run "$mode")" >>"$measured"
    done
done

sizes=$(($(stat -c %s "$mesh_1") + $(stat -c %s "$mesh_2")))
echo "Medians of $rounds interleaved runs as whole processes (the ratios' range in brackets):"
echo
echo "| meshes | floor | merge | merge / floor | floor peak | merge peak | merge peak / meshes |"
echo "|---:|---:|---:|---:|---:|---:|---:|"
awk -v sizes="$sizes" -f bench/statistics.awk -f /dev/stdin "$measured" <<'EOF'
    { count[$1]++; time[$1, count[$1]] = $2 / 1e3; peak[$1, count[$1]] = $3 * 1024 }
    END {
        medians(time, count, mt)
        medians(peak, count, mp)
        for (i = 1; i <= count["merge"]; i++) m[i] = time["merge", i]
        printf "| %.0f MB | %.0f ms | %.0f ms | %.2f (%s) | %.0f MB | %.0f MB | %.2f |\n",
            sizes / 1e6, mt["floor"], mt["merge"], mt["merge"] / mt["floor"],
            range(m, count["merge"], mt["floor"]), mp["floor"] / 1e6, mp["merge"] / 1e6,
            mp["merge"] / sizes
    }
EOF
