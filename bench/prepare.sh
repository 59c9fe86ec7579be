#!/usr/bin/env bash
# Builds the bench preset (build-bench/) and generates the inputs of each size
# into build-bench/data/, keeping those already there: two outfits of 4 shapes
# and N sliders of 2 Data entries each, sharing every slider name, the worst
# case for folding; and project-200.osp, a project of 200 such outfits of
# 1,000 sliders, for a merge into an existing project. Used by run.sh and
# compare.sh.
#
#   bench/prepare.sh SIZES    sliders per outfit, comma-separated
set -eu
cd "$(dirname "$0")/.."
sizes=$1

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libbenchmark-dev libmimalloc-dev time
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel "$(nproc)" >/dev/null

data=$PWD/build-bench/data
mkdir -p "$data"
for sliders in ${sizes//,/ }; do
    for outfit in 1 2; do
        file=$data/sliders-$sliders-$outfit.osp
        [ -f "$file" ] || scripts/generate-project.sh --outfit "Outfit $outfit" --sliders "$sliders" \
            --shapes 4 --data 2 --folder "Outfit$outfit" >"$file"
    done
done
project=$data/project-200.osp
[ -f "$project" ] || scripts/generate-project.sh --outfit Earlier --outfits 200 --sliders 1000 \
    --shapes 4 --data 2 --folder Earlier >"$project"
