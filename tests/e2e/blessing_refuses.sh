#!/usr/bin/env bash
# The rule for blessing, as the end-to-end runner and the fault runner apply
# it: a stand-in for the tool gives the reference case's output with its last
# line changed, and misbehaves one way at a time. Blessing must refuse each
# run that crashes, writes to standard error, says what a crash says, leaves
# a temporary file of the save or (for the end-to-end runner) ends with
# another status than the case's, and leave the goldens as they were; and it
# must write the change where the same run behaves (the control, so that a
# runner that never blessed would fail too). Everything runs on a copy of
# the runners and the goldens.
#
#   blessing_refuses.sh
set -u
# The runners refuse to bless in CI, for Windows or behind a launcher; this
# runs them on a stand-in without any of these, and blesses only where it
# says so.
unset CI QUORVEL_BLESS QUORVEL_E2E_LAUNCHER QUORVEL_E2E_WINDOWS
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
make_scratch bless
# A run of the stand-in outside a working folder (as --version) writes here.
cd "$scratch" || exit 2
copy=$scratch/repository
mkdir -p "$copy/tests/e2e/cases" "$copy/tests/fault" "$copy/scripts"
cp "$tests_dir/lib.sh" "$copy/tests/"
cp "$tests_dir/e2e/run_case.sh" "$copy/tests/e2e/"
cp -a "$e2e_fixtures" "$copy/tests/e2e/"
cp "$tests_dir/fault/run_faults.sh" "$copy/tests/fault/"
cp -a "$tests_dir/fault/expected" "$copy/tests/fault/"
cp "$tests_dir/../scripts/generate-project.sh" "$copy/scripts/"
case_name=${reference_case##*/}
cp -a "$reference_case" "$copy/tests/e2e/cases/"
cp -a "$copy/tests" "$scratch/pristine"

# The stand-in: prints the reference case's output up to the question, reads
# at most a word of the answer, writes the reference merge on yes and prints
# FAKE_LAST (or the case's last line), then misbehaves as FAKE_FAULT says.
fake=$scratch/fake-quorvel
cat >"$fake" <<'FAKE'
#!/usr/bin/env bash
head -n -1 "$FAKE_STDOUT"
IFS= read -r -t 5 -n 16 answer 2>/dev/null
[ "${answer:-}" = yes ] && cp "$FAKE_MERGE" merged.osp
last=${FAKE_LAST:-$(tail -n 1 "$FAKE_STDOUT")}
case $FAKE_FAULT in
    crash) echo "$last"; kill -SEGV $$ ;;
    stderr) echo "$last"; echo "==1==ERROR: AddressSanitizer: heap-use-after-free" >&2 ;;
    temporary) echo "$last"; echo '<Slider' >merged.osp.0123456789abcdef.tmp ;;
    unexpected-error) echo "Unexpected error"; exit 1 ;;
    another-status) echo "$last"; exit 1 ;;
    out-of-memory) echo "Out of memory"; exit 1 ;;
    warning) echo "$last"; echo "warning: a warning line alone" >&2 ;;
    none) echo "$last" ;;
esac
exit 0
FAKE
chmod +x "$fake"
export FAKE_STDOUT FAKE_MERGE
FAKE_STDOUT=$(read_run "$reference_case" && golden_file stdout)
FAKE_MERGE=$(expected_merge)
copied_case=$copy/tests/e2e/cases/$case_name

# copied_golden GOLDEN: the file that stands for GOLDEN in the copy.
copied_golden() {
    read_run "$copied_case" && golden_file "$1"
}

failures=0
# bless_with RUNNER FAULT LAST: blesses with the stand-in misbehaving as FAULT
# and saying LAST last; $said is what the runner said.
bless_with() {
    rm -rf "$copy/tests"
    cp -a "$scratch/pristine" "$copy/tests"
    local runner=$1
    shift
    case $runner in
        e2e) set -- bash "$copy/tests/e2e/run_case.sh" "$fake" "$copied_case" ;;
        fault) set -- bash "$copy/tests/fault/run_faults.sh" "$fake" "$scratch/no-injector.so" standard-streams ;;
    esac
    said=$(QUORVEL_BLESS=1 "$@" 2>&1)
    status=$?
    [ "$status" = 3 ] || { echo "[$runner, $fault] a blessing run ended with status $status"; failures=$((failures + 1)); }
}

# The e2e runner: every fault, then the controls.
for fault in crash stderr temporary unexpected-error out-of-memory another-status; do
    FAKE_FAULT=$fault FAKE_LAST="Success, said otherwise" bless_with e2e
    if ! diff -r "$scratch/pristine" "$copy/tests" >/dev/null; then
        echo "[e2e, $fault] blessed a run that went wrong:"
        diff -r "$scratch/pristine" "$copy/tests" | head -n 10
        failures=$((failures + 1))
    fi
done
FAKE_FAULT=none FAKE_LAST="Success, said otherwise" bless_with e2e
fault=none
[ "$(tail -n 1 "$(copied_golden stdout)")" = "Success, said otherwise" ] ||
    { echo "[e2e, control] the changed output was not blessed: $said"; failures=$((failures + 1)); }
FAKE_FAULT=warning bless_with e2e
fault=warning
[ "$(cat "$(copied_golden stderr)" 2>/dev/null)" = "warning: a warning line alone" ] ||
    { echo "[e2e, control] a warning line was not blessed: $said"; failures=$((failures + 1)); }

# A written file that a fixture stands for is blessed into that fixture, and
# the case stays as it was.
FAKE_FAULT=none FAKE_MERGE=$e2e_fixtures/earlier-merge.osp bless_with e2e
fault="another merge"
if [ "$(copied_golden out/merged.osp)" = "$copied_case/out/merged.osp" ] ||
    ! cmp -s "$(copied_golden out/merged.osp)" "$e2e_fixtures/earlier-merge.osp" ||
    ! diff -r "$scratch/pristine/e2e/cases/$case_name" "$copied_case" >/dev/null; then
    echo "[e2e, control] the other merge was not blessed into the fixture alone: $said"
    failures=$((failures + 1))
fi
# What was blessed passes.
if ! said=$(FAKE_FAULT=none FAKE_MERGE=$e2e_fixtures/earlier-merge.osp bash "$copy/tests/e2e/run_case.sh" \
    "$fake" "$copied_case" 2>&1); then
    echo "[e2e, control] the blessed case fails: $said"
    failures=$((failures + 1))
fi

# A file of the repository that a case names as a fixture ("/" and its path,
# as the examples) is never blessed into, though the run gives other bytes.
rm -rf "$copy/tests"
cp -a "$scratch/pristine" "$copy/tests"
cp "$FAKE_MERGE" "$copy/repository-merge.osp"
sed -i 's|^fixture merged.osp as out/merged.osp$|fixture /repository-merge.osp as out/merged.osp|' "$copied_case/case"
grep -q "^fixture /repository-merge.osp" "$copied_case/case" || { echo "the reference case names no merged.osp"; exit 2; }
said=$(FAKE_FAULT=none FAKE_MERGE=$e2e_fixtures/earlier-merge.osp QUORVEL_BLESS=1 \
    bash "$copy/tests/e2e/run_case.sh" "$fake" "$copied_case" 2>&1)
if ! cmp -s "$copy/repository-merge.osp" "$FAKE_MERGE" ||
    [[ $said != *"a file of the repository that no blessing changes"* ]]; then
    echo "[e2e, a repository file] blessed the run into a file of the repository: $said"
    failures=$((failures + 1))
fi

# The fault runner, on its group of standard streams, whose runs decline.
declined=$copy/tests/fault/expected/declined
for fault in crash stderr temporary unexpected-error out-of-memory; do
    FAKE_FAULT=$fault FAKE_LAST="Aborted, said otherwise" bless_with fault
    if ! cmp -s "$scratch/pristine/fault/expected/declined" "$declined"; then
        echo "[fault, $fault] blessed a run that went wrong: $(cat "$declined")"
        failures=$((failures + 1))
    fi
done
fault=none
FAKE_FAULT=none FAKE_LAST="Aborted, said otherwise" bless_with fault
[ "$(cat "$declined")" = "Aborted, said otherwise" ] ||
    { echo "[fault, control] the changed output was not blessed: $said"; failures=$((failures + 1)); }

[ "$failures" = 0 ]
