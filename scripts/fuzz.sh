#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (the project's warnings as
# errors), TinyXML-2 compiled in from Debian's source package so that its
# parser is instrumented too, and runs each of them for SECONDS (default 60)
# on every core, one after the other (the whole run takes twice SECONDS):
# the merge of projects on a corpus made from the seeds, the inputs of every
# end-to-end case and variant and, where present, the real project files
# beside the repository; the meshes on the examples' meshes, meshes made
# here by quorvel_make_mesh and, where present, the real meshes beside the
# repository.
#
#   scripts/fuzz.sh [SECONDS]
#
# A finding is written to build-fuzz/artifacts/ (a mesh's named mesh-...)
# and ends the script with a failure; add it to tests/fuzz/regressions/ or,
# for a mesh, tests/fuzz/mesh-regressions/, named after the fault, so that
# every test run replays it.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}

scripts/install-packages.sh cmake make clang libclang-rt-14-dev dpkg-dev
cmake --preset fuzz
cmake --build --preset fuzz --parallel "$(nproc)"

corpus=build-fuzz/corpus
rm -rf build-fuzz/artifacts
mkdir -p "$corpus" build-fuzz/artifacts
cp tests/fuzz/seeds/* "$corpus/"
find tests/fuzz/regressions -type f ! -name 'README*' -exec cp {} "$corpus/" \;

# seed NAME OUTFIT_1 OUTFIT_2 FILE_1 FILE_2 [OUTPUT]
seed() {
    {
        printf '%s\n%s\n' "$2" "$3"
        cat "$4"
        printf '\n%%%%\n'
        cat "$5"
        if [ -n "${6:-}" ]; then
            printf '\n%%%%\n'
            cat "$6"
        fi
    } >"$corpus/$1"
}
# shellcheck source=tests/lib.sh
. tests/lib.sh
for case_dir in tests/e2e/cases/*/; do
    case_dir=${case_dir%/}
    mapfile -t variants < <(case_variants "$case_dir")
    [ "${#variants[@]}" -gt 0 ] || variants=("")
    for variant in "${variants[@]}"; do
        read_run "$case_dir" "$variant" || exit 1
        [ "${#run_args[@]}" -eq 10 ] || continue
        osp_1=$(golden_file "in/${run_args[0]}")
        osp_2=$(golden_file "in/${run_args[2]}")
        output=$(golden_file "in/${run_args[5]}")
        if [ ! -f "$osp_1" ] || [ ! -f "$osp_2" ]; then
            continue
        fi
        [ -f "$output" ] || output=
        seed "e2e-$(basename "$case_dir")${variant:+-$variant}" "${run_args[1]}" "${run_args[3]}" \
            "$osp_1" "$osp_2" "$output"
    done
done
real=../shared/testdata/real-osp
if [ -d "$real" ]; then
    for file in "$real"/*.osp; do
        outfit=$(grep -o -m 1 '<SliderSet name="[^"]*"' "$file" | head -n 1 | sed 's/.*name="//; s/"$//')
        seed "real-$(basename "$file" .osp | tr -c 'A-Za-z0-9_\n-' '_')" "$outfit" "$outfit" "$file" "$file"
    done
fi

mesh_corpus=build-fuzz/mesh-corpus
rm -rf "$mesh_corpus"
mkdir -p "$mesh_corpus"
cp examples/BodySlide/ShapeData/*/*.nif "$mesh_corpus/"
find tests/fuzz/mesh-regressions -type f ! -name 'README*' -exec cp {} "$mesh_corpus/" \;
if [ -d ../shared/testdata/real-nif ]; then
    cp ../shared/testdata/real-nif/*.nif "$mesh_corpus/"
fi
make_mesh=build-fuzz/tools/quorvel_make_mesh
$make_mesh --bone Low --bone High --texture 'textures\a.dds' --shape Tube=tube:6x4 \
    --shape Grid=grid:4x3 "$mesh_corpus/made-se.nif"
$make_mesh --skyrim --bone Low --bone Middle --bone High --body-parts 32,34 \
    --shape Tube=tube:6x4 --shape Grid=grid:4x3 "$mesh_corpus/made-le.nif"
$make_mesh --body-parts 32,33,34 --shape Strip=grid:2x9 "$mesh_corpus/made-se-partitions.nif"

# The runs' scratch files go to a folder of this script's own, in memory
# where the machine has /dev/shm: every merge syncs its output to the disk,
# which a disk makes the slowest step of an input.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    TMPDIR=$(mktemp -d /dev/shm/quorvel-fuzz.XXXXXX)
else
    TMPDIR=$(mktemp -d "$PWD/build-fuzz/tmp.XXXXXX")
fi
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
# One worker per core (libFuzzer's fork mode), so that the time given tries
# as many times more inputs; a crash in any worker stops that target's run,
# and the other target still runs.
failed=0
build-fuzz/tests/fuzz/quorvel_fuzz "$corpus" -dict=tests/fuzz/osp.dict -fork="$(nproc)" \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/ || failed=1
build-fuzz/tests/fuzz/quorvel_fuzz_mesh "$mesh_corpus" -fork="$(nproc)" \
    -max_total_time="$seconds" -max_len=200000 -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/mesh- || failed=1

# Fork mode sets aside a seed that crashes, with no error: any artifact fails.
if [ "$failed" = 1 ] || [ -n "$(ls -A build-fuzz/artifacts)" ]; then
    echo "findings in build-fuzz/artifacts/: $(find build-fuzz/artifacts -mindepth 1 -printf '%f ')"
    exit 1
fi
