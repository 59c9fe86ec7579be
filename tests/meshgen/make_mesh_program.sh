#!/usr/bin/env bash
# The program around the generator, as the scripts run it: --examples writes
# the examples' meshes and data files as they are in the sources; a mesh
# from the command line, with its data file, is written, and is one that
# nifly reads and merges with itself (nifcheck, where it is beside the
# repository); a command line it cannot make a mesh of is refused with why,
# and nothing written.
#
#   make_mesh_program.sh PROGRAM REPOSITORY NIFCHECK
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

program=$(absolute_path "$1")
examples=$2/examples/BodySlide
nifcheck=$3
make_scratch make-mesh
label=quorvel_make_mesh

run_tool "$program" --examples "$scratch/examples" || fail "--examples ended with status $?"
while IFS= read -r -d '' file; do
    file=${file#"$examples"/}
    cmp -s "$examples/$file" "$scratch/examples/$file" || fail "--examples wrote $file otherwise"
done < <(find "$examples/ShapeData" -type f -print0)
[ "$(find "$scratch/examples" -type f | wc -l)" = "$(find "$examples/ShapeData" -type f | wc -l)" ] ||
    fail "--examples wrote other files: $(cd "$scratch/examples" && find . -type f)"

made=$scratch/made.nif
run_tool "$program" --skyrim --bone Low --bone High --texture 'textures\a.dds' --body-parts 32,34 \
    --shape 'A Tube=tube:6x4' --shape 'A Grid=grid:3x5' --slider Wide --osd "$scratch/made.osd" \
    "$made" || fail "a mesh from the command line: status $?"
# The data file holds BodySlide's tag and a data of each shape's name and the
# slider's.
[ "$(head -c 4 "$scratch/made.osd" | od -An -tx1 | tr -d ' ')" = 0044534f ] ||
    fail "the data file does not begin with BodySlide's tag"
for data in 'A TubeWide' 'A GridWide'; do
    grep -q -F "$data" "$scratch/made.osd" || fail "no data $data in the data file"
done
if [ -x "$nifcheck" ]; then
    said=$("$nifcheck" "$made" "$made" "$made" 2>&1) || fail "nifly does not read the mesh right: $said"
else
    echo "not checked with nifly: no nifcheck at $nifcheck"
fi

# refused WHY ARGUMENTS...: the run ends with status 1, says WHY and writes
# nothing.
refused() {
    local why=$1 said
    shift
    said=$(cd "$scratch" && run_tool "$program" "$@" refused.nif 2>&1 >/dev/null)
    local status=$?
    [ "$status" = 1 ] || fail "$*: status $status, expected 1"
    [[ $said == "quorvel_make_mesh: $why"* ]] || fail "$*: said '$said', expected '$why'"
    [ ! -e "$scratch/refused.nif" ] || fail "$*: wrote refused.nif"
    rm -f "$scratch/refused.nif"
}
refused "no shapes" --bone Low
refused "shape \"Thin\": a tube needs at least 3 columns and 2 rows" --shape Thin=tube:2x4
refused "--shape takes NAME=tube:COLUMNSxROWS" --shape Thin=cone:2x4
refused "--body-parts takes numbers" --body-parts 32,x --shape A=tube:3x3
refused "a FILE.nif or --examples FOLDER, and --osd with --slider" --slider Wide --shape A=tube:3x3

exit "$((failures > 0))"
