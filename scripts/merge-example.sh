#!/usr/bin/env bash
# Installs what the build needs, builds quorvel and merges the two example
# outfits in a copy of examples/BodySlide/, build/example/BodySlide/: the
# merged project in its SliderSets/, the merged mesh and the data files in
# ShapeData/ExampleMerged/, as a merge in a game's BodySlide folder.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libmimalloc-dev
cmake --preset release
cmake --build --preset release --parallel "$(nproc)"

# A new copy on every run, so that each run shows the whole merge.
rm -rf build/example
mkdir -p build/example
cp -R examples/BodySlide build/example/
cd build/example
echo yes | ../src/quorvel --copy-data --mesh \
    BodySlide/SliderSets/ExampleBody.osp "Example Body" \
    BodySlide/SliderSets/ExampleCloak.osp "Example Cloak" \
    ExampleMerged.nif "BodySlide/SliderSets/Example Merged.osp" ExampleMerged \
    'meshes\armor\example' examplemerged "Example Body with Cloak"

echo
echo "The merged project is $(pwd)/BodySlide/SliderSets/Example Merged.osp,"
echo "its mesh and data files are in $(pwd)/BodySlide/ShapeData/ExampleMerged/"
