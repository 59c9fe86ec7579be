#!/usr/bin/env bash
# Merges a 200 MB project with a small one and checks the result: the long
# test that the quick suite leaves out. Prints the run's time and peak memory.
set -eu
cd "$(dirname "$0")/.."

scripts/install-packages.sh cmake make g++ libtinyxml2-dev libgtest-dev libmimalloc-dev time
cmake --preset test
cmake --build --preset test --parallel "$(nproc)" --target quorvel
tool=$PWD/build-test/src/quorvel

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-big.XXXXXX")
trap 'rm -rf "$work"' EXIT
# About 320 bytes a slider: 625,000 sliders make 200 MB.
scripts/generate-project.sh --outfit Big --sliders 625000 --folder Big >"$work/big.osp"
scripts/generate-project.sh --outfit Small --sliders 100 --folder Small --names Small >"$work/small.osp"
echo "input: $(stat -c %s "$work/big.osp") bytes"

cd "$work"
status=0
echo yes | /usr/bin/time -f '%e s, %M KB peak' -o time.txt "$tool" big.osp Big small.osp Small \
    merged.nif merged.osp Merged 'meshes\merged' merged Merged >stdout.txt 2>stderr.txt ||
    status=$?
cat time.txt
tail -n 1 stdout.txt
if [ "$status" != 0 ] || [ "$(tail -n 1 stdout.txt)" != Success ] || [ -s stderr.txt ]; then
    echo "the merge failed: status $status"
    cat stderr.txt
    exit 1
fi
sliders=$(grep -c '<Slider ' merged.osp)
[ "$sliders" = 625100 ] || { echo "merged project holds $sliders sliders, expected 625100"; exit 1; }
echo "merged: $(stat -c %s merged.osp) bytes, $sliders sliders"
