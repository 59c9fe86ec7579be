#!/usr/bin/env bash
# Two runs with --copy-data that write two projects sharing one data folder
# take turns: the first, held in its save and failing it, takes its copies
# back before the second looks at the folder, so the second copies the files
# itself and its outfit finds them at the end. (A second run that found the
# first one's copies in place would copy nothing, and lose them when the
# first took them back.) A file that another program put at a copy's name
# while the first run held it is left by the take-back.
#
#   shared_data_folder.sh TOOL INJECTOR
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
injector=$(absolute_path "$2")
refuse_bless_in_ci
make_scratch shared-data
cp -a "$e2e_fixtures/bodyslide" "$scratch/BodySlide"
cd "$scratch" || exit 2

# merge PROJECT OUTFIT [VARIABLE=VALUE...]: a run with --copy-data into
# BodySlide/SliderSets/PROJECT.osp, the outfit OUTFIT, its data in
# ShapeData/Shared, with the variables given in its environment.
merge() {
    local project=$1 outfit=$2
    shift 2
    echo yes | env "$@" "$tool" --copy-data BodySlide/SliderSets/Body.osp Body \
        BodySlide/SliderSets/Sub/Deep/Cloak.osp Cloak Shared.nif \
        "BodySlide/SliderSets/$project.osp" Shared 'meshes\shared' shared "$outfit"
}

# The first run waits as it makes its project's temporary file, its copies
# in place, then fails the project's sync.
held_and_failing=(LD_PRELOAD="$injector"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" QUORVEL_PATH="First.osp.*.tmp"
    QUORVEL_PAUSE_MS=1500 QUORVEL_FAIL=fsync QUORVEL_ERRNO=EIO)

shared=BodySlide/ShapeData/Shared

# start_the_held_run: the first run, in the background as `first`, once its
# first copy is in place (or after 4 s).
start_the_held_run() {
    merge First First "${held_and_failing[@]}" >first.txt 2>&1 &
    first=$!
    for _ in $(seq 200); do
        [ -f "$shared/Body.osd" ] && break
        sleep 0.02
    done
}

label="the second of two runs into one data folder copies for itself"
start_the_held_run
[ -f "$shared/Body.osd" ] || fail "the first run made no copy"
# In a folder of its own, so that no lock of its project file is the
# first run's.
merge Sub/Second Second >second.txt 2>&1 &
second=$!
wait "$first"
first_status=$?
wait "$second"
second_status=$?
[ "$first_status" = 1 ] || fail "the first run ended with status $first_status: $(cat first.txt)"
grep -qx "Removed the copied data files again" first.txt ||
    fail "the first run took no copies back: $(cat first.txt)"
[ "$second_status" = 0 ] || fail "the second run ended with status $second_status: $(cat second.txt)"
grep -q "^Waiting for another run writing into .* to finish$" second.txt ||
    fail "the second run did not wait for the first: $(cat second.txt)"
grep -q "^Copied 3 data files to " second.txt ||
    fail "the second run did not copy the files itself: $(cat second.txt)"
for file in Body.osd cloak.osd Parts/Cape.bsd; do
    [ -f "$shared/$file" ] || fail "the second run's outfit lacks $file"
done
grep -q "SliderSets/Sub/Second.osp" "$shared/quorvel-record.txt" ||
    fail "the record lists no file of the second run"
[ -z "$(find . -name '*.tmp')" ] || fail "temporary files were left: $(find . -name '*.tmp')"

label="a file put at a copy's name meanwhile is left by the take-back"
rm -rf "$shared" BodySlide/SliderSets/First.osp BodySlide/SliderSets/Sub/Second.osp
start_the_held_run
rm -f "$shared/Body.osd"
echo "another program's" >"$shared/Body.osd"
wait "$first"
[ "$(cat "$shared/Body.osd" 2>/dev/null)" = "another program's" ] ||
    fail "the take-back removed another program's file"
grep -q "^  left .*Body.osd: " first.txt || fail "the take-back did not name what it left: $(cat first.txt)"
[ ! -e "$shared/cloak.osd" ] || fail "the take-back left the run's own copy"

[ "$failures" = 0 ] || exit 1
echo "both cases passed"
