#!/usr/bin/env bash
# Makes the built tool meet failures for real and checks that each ends with
# its messages and status, nothing on standard error, and every file on disk
# as it was. The scenarios come in groups, each a test of its own:
#
#   disk               a disk that fills half way through the save (through a
#                      link too, and over an input)
#   injected-failures  a write, flush, sync, close, mode change or rename of
#                      the temporary file that fails; a folder that cannot be
#                      synced, which does not fail a save; the order in which
#                      the save opens, locks, creates, writes, syncs, closes
#                      and renames; a copy of --copy-data that fails half
#                      way, and a save that fails after the copies
#   signals            a signal or std::terminate in the middle of the save
#   memory             memory that runs out
#   standard-streams   standard output that cannot be written, and standard
#                      input that is closed or one endless word
#
#   run_faults.sh TOOL INJECTOR_LIBRARY [GROUP...]
#
# Without a GROUP, every group runs. A group whose every scenario cannot run
# here ends with status 77 (skipped). What a run says after the question is
# compared with a file of tests/fault/expected/, as the end-to-end cases
# compare theirs; with QUORVEL_BLESS=1 the files are written from what the
# runs say instead, where the run may be blessed by the rule of tests/lib.sh
# (blessable), and the script ends with status 3 (never a pass) after saying
# how many it wrote.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
injector=$(absolute_path "$2")
shift 2
groups=("$@")
[ "${#groups[@]}" -gt 0 ] || groups=(disk injected-failures signals memory standard-streams)
expected_dir=$tests_dir/fault/expected
refuse_bless_in_ci
make_scratch faults
# shellcheck disable=SC2016 # expanded at exit
at_exit 'mountpoint -q "$scratch/small-disk" 2>/dev/null && umount "$scratch/small-disk"'

scenarios=0
skipped=0
# skip WHY: the scenario cannot run here.
skip() {
    echo "skipped [$label]: $*"
    skipped=$((skipped + 1))
}

# run_in FOLDER OUTPUT_FILE [COMMAND PREFIX...]: runs the tool in FOLDER on
# the two inputs, answering yes; sets $stdout, $stderr, $status, $ran_in and
# $ran_output.
run_in() {
    local folder=$1
    ran_output=$2
    arguments_for "$2"
    shift 2
    (cd "$folder" && exec "$@" "$tool" "${arguments[@]}" <"$scratch/yes") \
        >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    stdout=$(cat "$scratch/stdout")
    stderr=$(cat "$scratch/stderr")
    ran_in=$folder
}

# said: what the last run printed after the question.
said() {
    local prompt
    prompt=$(expected_prompt "$ran_output" | sed 's/[][\.*^$/]/\\&/g')
    printf '%s\n' "$stdout" | sed "1,/^$prompt\$/d"
}

# expect_said NAME: what the run said after the question is
# tests/fault/expected/NAME (or becomes it, when blessing).
expect_said() {
    said >"$scratch/said"
    local why
    why=$(expect_golden "$expected_dir/$1" "$scratch/said" "$status" "$scratch/stdout" \
        "$scratch/stderr" "$ran_in" "$scratch/snapshot") || { fail "$why"; return; }
    if [ -n "$why" ]; then
        echo "$why"
        blessed=$((blessed + 1))
    fi
}

# expect_failed_save FOLDER NAME: the run reported the failed save as
# tests/fault/expected/NAME holds it, and FOLDER holds exactly what its
# snapshot held, byte for byte.
expect_failed_save() {
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    expect_said "$2"
    [ -z "$stderr" ] || fail "standard error: $stderr"
    diff -r "$scratch/snapshot" "$1" >/dev/null || fail "the folder changed: $(diff -r "$scratch/snapshot" "$1" | head -n 5)"
}

snapshot() {
    rm -rf "$scratch/snapshot"
    cp -a "$1" "$scratch/snapshot"
}

pristine=$scratch/pristine
mkdir -p "$pristine"
echo yes >"$scratch/yes"
generate=$tests_dir/../scripts/generate-project.sh
arguments_for merged.osp
"$generate" --outfit "${arguments[1]}" --sliders 2000 --folder One >"$pristine/${arguments[0]}"
"$generate" --outfit "${arguments[3]}" --sliders 2000 --folder Two --names Other \
    >"$pristine/${arguments[2]}"
first_input=${arguments[0]}
second_input=${arguments[2]}
printf '<SliderSetInfo version="1">\n    <!-- the previous merge -->\n</SliderSetInfo>\n' >"$pristine/merged.osp"
chmod 640 "$pristine/merged.osp"

# start LABEL: a working folder as pristine, and its snapshot.
work=$scratch/work
start() {
    label=$1
    scenarios=$((scenarios + 1))
    rm -rf "$work"
    cp -a "$pristine" "$work"
    snapshot "$work"
    ran_in=$work
    ran_output=merged.osp
}

# The command prefix that preloads the injector; the injector's own
# VARIABLE=VALUE settings follow it.
preload=(env LD_PRELOAD="$injector"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")

group_disk() {
    start "disk fills half way (file size limit)"
    # Bash counts the limit in KiB; the merged project is about 1.5 MB.
    run_in "$work" merged.osp bash -c 'trap "" XFSZ; ulimit -f 512; exec "$@"' limit
    expect_failed_save "$work" file-too-large

    start "disk fills half way while replacing an input"
    run_in "$work" "$first_input" bash -c 'trap "" XFSZ; ulimit -f 512; exec "$@"' limit
    expect_failed_save "$work" file-too-large

    # The link's target is the file replaced: written directly, it would be
    # emptied by the failure.
    start "disk fills half way through a link"
    mkdir "$work/real"
    mv "$work/merged.osp" "$work/real/merged.osp"
    ln -s real/merged.osp "$work/link.osp"
    snapshot "$work"
    run_in "$work" link.osp bash -c 'trap "" XFSZ; ulimit -f 512; exec "$@"' limit
    expect_failed_save "$work" file-too-large
    [ -L "$work/link.osp" ] || fail "the link is no longer a link"

    start "disk fills half way (small tmpfs)"
    mkdir -p "$scratch/small-disk"
    if mount -t tmpfs -o size=2m tmpfs "$scratch/small-disk" 2>/dev/null; then
        cp "$work"/*.osp "$scratch/small-disk/"
        snapshot "$scratch/small-disk"
        run_in "$scratch/small-disk" merged.osp
        expect_failed_save "$scratch/small-disk" no-space-left
        umount "$scratch/small-disk"
    else
        skip "mounting is not allowed here"
    fi
}

group_injected_failures() {
    # Each operation of the save fails on the temporary file alone, once over
    # an old output file and once where there is none (a new file is made
    # with its mode: no fchmod gives it one).
    local operation over
    for operation in fwrite fflush fsync fclose fchmod rename; do
        for over in "an old file" "a new file"; do
            [ "$operation $over" = "fchmod a new file" ] && continue
            start "$operation of the temporary file fails, saving over $over"
            [ "$over" = "a new file" ] && rm "$work/merged.osp" && snapshot "$work"
            run_in "$work" merged.osp "${preload[@]}" QUORVEL_FAIL="$operation" \
                QUORVEL_PATH='merged.osp.*.tmp'
            expect_failed_save "$work" "$operation-fails"
        done
    done

    start "the folder refuses to be synced after the rename"
    # The folder is opened as the path names it: "." for merged.osp.
    run_in "$work" merged.osp "${preload[@]}" QUORVEL_FAIL=fsync QUORVEL_PATH=.
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_said success
    [ -z "$stderr" ] || fail "standard error: $stderr"
    cmp -s "$work/merged.osp" "$pristine/merged.osp" && fail "the old file was not replaced"

    # The output is opened once, and locked: the existing project is read
    # through that open, never opened again by its path, and only asked
    # whether it may be written; the new file is created anew in the folder
    # the open reached, private, and has the old one's owner and mode before
    # its first byte; it is on the disk before it takes the old one's place,
    # and the rename is on the disk before the run says Success.
    start "the save opens, locks, creates, writes, syncs and renames, then syncs the folder"
    run_in "$work" merged.osp "${preload[@]}" QUORVEL_TRACE="$scratch/trace"
    sed -E 's/\.[0-9a-f]{16}\.tmp/.X.tmp/g; s/^(open|fsync) \.$/\1 FOLDER/' "$scratch/trace" |
        grep -F -e merged.osp -e FOLDER | uniq >"$scratch/saved"
    printf '%s\n' "open merged.osp" "open FOLDER" "flock merged.osp" "faccessat merged.osp" \
        "open merged.osp.X.tmp creat 600 excl" "fchown merged.osp.X.tmp" "fchmod merged.osp.X.tmp 640" \
        "fdopen merged.osp.X.tmp" "fwrite merged.osp.X.tmp" "fflush merged.osp.X.tmp" \
        "fsync merged.osp.X.tmp" "fclose merged.osp.X.tmp" "rename merged.osp.X.tmp merged.osp" \
        "fsync FOLDER" >"$scratch/expected"
    diff "$scratch/expected" "$scratch/saved" >/dev/null ||
        fail "the save's file operations differ: $(diff "$scratch/expected" "$scratch/saved")"
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(stat -c %a "$work/merged.osp")" = 640 ] || fail "the mode became $(stat -c %a "$work/merged.osp")"

    start "the same save without a fault succeeds"
    run_in "$work" merged.osp
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_said success
    [ -z "$stderr" ] || fail "standard error: $stderr"
    [ "$(grep -c '<Slider ' "$work/merged.osp")" = 4000 ] || fail "the merged project lacks sliders"
    [ -z "$(find "$work" -name '*.tmp')" ] || fail "a temporary file was left behind"

    # --copy-data in a BodySlide layout: a copy that fails half way, and a
    # save that fails after the copies, take back every file and folder the
    # run made and write no project.
    start "the second copy of --copy-data fails half way"
    make_layout
    copy_in_layout fwrite 'Two.osd.*.tmp'
    expect_failed_save "$work" copy-fails

    # A read that fails after part of a data file was read must not give a
    # cut copy, nor Success.
    start "a data file's read fails half way through --copy-data"
    make_layout
    copy_in_layout fread '*/ShapeData/Two/Two.osd'
    expect_failed_save "$work" copy-read-fails

    start "the save fails after --copy-data copied the data files"
    make_layout
    copy_in_layout fwrite 'Merged.osp.*.tmp'
    expect_failed_save "$work" save-fails-after-the-copies

    # A copy that took the place of quorvel's own earlier one keeps its new
    # bytes: the take-back removes nothing, and says nothing of it.
    start "the save fails after --copy-data replaced its own earlier copy"
    make_layout
    copy_in_layout none ''
    [ "$status" = 0 ] || fail "the first merge ended with status $status: $stdout"
    rm "$work/BodySlide/SliderSets/Merged.osp"
    head -c 100000 /dev/urandom >"$work/BodySlide/ShapeData/One/One.osd"
    copy_in_layout fwrite 'Merged.osp.*.tmp'
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    grep -q "^  1 of them in place of quorvel's own earlier copy" <<<"$stdout" ||
        fail "the run did not replace its earlier copy: $stdout"
    grep -q "^Removed" <<<"$stdout" && fail "the run says it removed files it kept: $stdout"
    cmp -s "$work/BodySlide/ShapeData/One/One.osd" "$work/BodySlide/ShapeData/Merged/One.osd" ||
        fail "the replaced copy lost its new bytes"
    [ ! -e "$work/BodySlide/SliderSets/Merged.osp" ] || fail "the project was written"
}

# make_layout: a BodySlide folder in the working folder, whose two projects
# each read a local data file of their own folder; its snapshot.
make_layout() {
    local layout=$work/BodySlide outfit
    mkdir -p "$layout/SliderSets" "$layout/ShapeData/One" "$layout/ShapeData/Two"
    for outfit in One Two; do
        printf '<SliderSetInfo version="1">\n<SliderSet name="%s"><DataFolder>%s</DataFolder>\n<Slider name="L"><Data target="%s" local="true">%s.osd\\L</Data></Slider>\n</SliderSet>\n</SliderSetInfo>\n' \
            "$outfit" "$outfit" "$outfit" "$outfit" >"$layout/SliderSets/$outfit.osp"
        head -c 100000 /dev/urandom >"$layout/ShapeData/$outfit/$outfit.osd"
    done
    snapshot "$work"
}

# copy_in_layout OPERATION PATTERN: merges the layout's two projects with
# --copy-data, answering yes, OPERATION failing on the files opened under
# PATTERN; sets what run_in sets.
copy_in_layout() {
    ran_in=$work
    ran_output=BodySlide/SliderSets/Merged.osp
    (cd "$work" && exec "${preload[@]}" QUORVEL_FAIL="$1" QUORVEL_PATH="$2" "$tool" \
        --copy-data BodySlide/SliderSets/One.osp One BodySlide/SliderSets/Two.osp Two mesh.nif \
        "$ran_output" Merged 'meshes\out' out Merged <"$scratch/yes") \
        >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    stdout=$(cat "$scratch/stdout")
    stderr=$(cat "$scratch/stderr")
}

group_signals() {
    # A signal that ends the process half way through the writing: the
    # temporary file goes, the old file stays, and the process ends by the
    # signal, with nothing said after the question.
    local signal number
    for signal in INT TERM HUP; do
        start "SIG$signal during the save"
        number=$(kill -l "$signal")
        # The shell's own words on a process that a signal ended go nowhere.
        { run_in "$work" merged.osp "${preload[@]}" QUORVEL_FAIL=fwrite QUORVEL_SIGNAL="$number" \
            QUORVEL_PATH='merged.osp.*.tmp'; } 2>/dev/null
        [ "$status" = $((128 + number)) ] || fail "exit status $status, expected $((128 + number))"
        [ -z "$(said)" ] || fail "it said '$(said)'"
        [ -z "$stderr" ] || fail "standard error: $stderr"
        diff -r "$scratch/snapshot" "$work" >/dev/null || fail "the folder changed: $(diff -r "$scratch/snapshot" "$work" | head -n 5)"
    done

    # A fault of the program's own that ends it through std::terminate, with
    # no allocation failed: the run says so as such, not as a lack of memory,
    # and ends with status 1; the old file stays (the temporary file, which no
    # unwinding removes, may stay beside it).
    start "the program ends through std::terminate during the save"
    run_in "$work" merged.osp "${preload[@]}" QUORVEL_FAIL=fwrite QUORVEL_TERMINATE=1 \
        QUORVEL_PATH='merged.osp.*.tmp'
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    expect_said unexpected-error
    [ -z "$stderr" ] || fail "standard error: $stderr"
    cmp -s "$work/merged.osp" "$pristine/merged.osp" || fail "the old file changed"
}

group_memory() {
    # Memory runs out: a project too large to load under an address-space
    # limit, and a limit so low that the allocator cannot start; as osp_1,
    # and as osp_2, which is loaded on a thread of its own.
    # AddressSanitizer reserves more address space than any such limit
    # allows: not under it.
    local limit input
    for input in "$first_input" "$second_input"; do
        for limit in 60000 20000; do
            start "memory runs out in $input under an address-space limit of $limit KiB"
            if ldd "$tool" 2>/dev/null | grep -q libasan; then
                skip "AddressSanitizer cannot run under an address-space limit"
                continue
            fi
            # A file of 100 MB that takes no room on the disk: the library
            # asks for memory for all of it before it reads a byte.
            rm "$work/$input"
            truncate -s 100M "$work/$input"
            snapshot "$work"
            # shellcheck disable=SC2016 # expanded by the inner shell
            run_in "$work" merged.osp bash -c 'ulimit -v "$0"; exec "$@"' "$limit"
            [ "$status" = 1 ] || fail "exit status $status, expected 1"
            expect_said out-of-memory
            [ -z "$stderr" ] || fail "standard error: $stderr"
            diff -r "$scratch/snapshot" "$work" >/dev/null || fail "the folder changed"
        done
    done
}

# answer_with LABEL COMMAND...: standard input comes from COMMAND, or is
# closed when COMMAND is "closed"; the run must decline.
answer_with() {
    start "$1"
    shift
    arguments_for merged.osp
    if [ "$1" = closed ]; then
        (cd "$work" && timeout 20 "$tool" "${arguments[@]}" <&-) >"$scratch/stdout" 2>"$scratch/stderr"
    else
        (cd "$work" && "$@" | timeout 20 "$tool" "${arguments[@]}") >"$scratch/stdout" 2>"$scratch/stderr"
    fi
    status=$?
    stdout=$(cat "$scratch/stdout")
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_said declined
    [ -s "$scratch/stderr" ] && fail "standard error: $(head -c 200 "$scratch/stderr")"
    diff -r "$scratch/snapshot" "$work" >/dev/null || fail "the folder changed"
}

group_standard_streams() {
    arguments_for merged.osp
    # Standard output that cannot be written: the prompt cannot be shown, so
    # the answer is not read and nothing is written.
    start "standard output on a full disk"
    if [ -c /dev/full ]; then
        printf 'yes\n' >"$scratch/answer"
        exec 3<"$scratch/answer"
        (cd "$work" && "$tool" "${arguments[@]}") <&3 >/dev/full 2>"$scratch/stderr"
        status=$?
        local unread
        unread=$(cat <&3)
        exec 3<&-
        [ "$status" = 1 ] || fail "exit status $status, expected 1"
        [ "$unread" = yes ] || fail "the answer was read"
        [ -s "$scratch/stderr" ] && fail "standard error: $(head -c 200 "$scratch/stderr")"
        diff -r "$scratch/snapshot" "$work" >/dev/null || fail "the folder changed"
    else
        skip "no /dev/full here"
    fi

    # What the version and the help print is lost on a full disk too:
    # status 1.
    local option
    for option in --version --help; do
        start "$option with standard output on a full disk"
        if [ -c /dev/full ]; then
            "$tool" "$option" >/dev/full 2>"$scratch/stderr"
            status=$?
            [ "$status" = 1 ] || fail "exit status $status, expected 1"
            [ -s "$scratch/stderr" ] && fail "standard error: $(head -c 200 "$scratch/stderr")"
        else
            skip "no /dev/full here"
        fi
    done

    # The reader of standard output goes away after the prompt: the merge is
    # written, and the lost last line makes the status 1.
    start "standard output closed after the prompt"
    coproc TOOL { cd "$work" && exec "$tool" "${arguments[@]}" 2>"$scratch/stderr"; }
    # shellcheck disable=SC2153 # set by coproc
    local tool_pid=$TOOL_PID to_tool=${TOOL[1]} line prompt
    prompt=$(expected_prompt)
    while IFS= read -r -t 20 line <&"${TOOL[0]}"; do
        [ "$line" = "$prompt" ] && break
    done
    eval "exec ${TOOL[0]}<&-"
    echo yes >&"$to_tool"
    wait "$tool_pid"
    status=$?
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    [ -s "$scratch/stderr" ] && fail "standard error: $(head -c 200 "$scratch/stderr")"
    [ "$(grep -c '<Slider ' "$work/merged.osp")" = 4000 ] || fail "the merged project was not written"

    answer_with "standard input closed" closed
    answer_with "standard input at its end" true
    answer_with "one endless word without white space" bash -c 'yes 2>/dev/null | tr -d "\n"'
    answer_with "an endless word that begins with yes" bash -c 'printf yes; yes 2>/dev/null | tr -d "\n"'
}

for group in "${groups[@]}"; do
    case $group in
        disk) group_disk ;;
        injected-failures) group_injected_failures ;;
        signals) group_signals ;;
        memory) group_memory ;;
        standard-streams) group_standard_streams ;;
        *) echo "no group $group"; exit 2 ;;
    esac
done

end_blessing
if [ "$failures" = 0 ] && [ "$scenarios" -gt 0 ] && [ "$skipped" = "$scenarios" ]; then
    echo "no scenario of ${groups[*]} can run here"
    exit 77
fi
[ "$failures" = 0 ]
