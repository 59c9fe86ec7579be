#!/usr/bin/env bash
# Installs what the build needs, builds quorvel and merges the two example
# outfits of examples/BodySlide/SliderSets/ into build/ExampleMerged.osp.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libmimalloc-dev
cmake --preset release
cmake --build --preset release --parallel "$(nproc)"

echo yes | build/src/quorvel \
    examples/BodySlide/SliderSets/ExampleBody.osp "Example Body" \
    examples/BodySlide/SliderSets/ExampleCloak.osp "Example Cloak" \
    ExampleMerged.nif build/ExampleMerged.osp ExampleMerged \
    'meshes\armor\example' examplemerged "Example Body with Cloak"

echo
echo "The merged project is $(pwd)/build/ExampleMerged.osp"
