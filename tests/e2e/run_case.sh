#!/usr/bin/env bash
# Runs one end-to-end case, or one variant of it, against the built tool and
# compares, byte for byte, what it prints, its exit status and every file of
# its working folder.
#
#   run_case.sh TOOL CASE_FOLDER [VARIANT]
#
# CASE_FOLDER/case holds a line for each setting (a line that begins with #
# is a comment):
#   args: WORDS          the arguments, written as bash words: quoted with
#                        '...', "..." or $'\t...', nothing expanded
#   stdin: WORDS         standard input, each word a line (empty without it;
#                        a file named stdin gives bytes that no line can)
#   stdin unread: WORDS  the same, and the tool must leave all of it unread
#   status: N            the expected exit status
#   umask: MASK          the file mode creation mask of the run, in octal
#   mode MODE PATH       PATH gets MODE before the run where it exists, and
#                        must have it after (not for a Windows build)
#   fixture NAME [as in/PATH | out/PATH | stdout | stderr]
#                        the file tests/e2e/fixtures/NAME (of the repository
#                        for a NAME that begins with /; a folder too, as
#                        in/PATH) stands for that file of the run; without
#                        "as", for in/ and the last part of NAME
#   needs root | non-root | posix | windows: WHY
#                        else the run is skipped, with exit status 77
#   variant NAME         begins the lines of the run NAME (a test of its own):
#                        the lines above it are every run's, and a variant's
#                        args, stdin, status or umask take their place
# A run's own files are in CASE_FOLDER, or in CASE_FOLDER/NAME for a variant:
#   in/         the working folder before the run, over the fixtures of in/
#               (laid in the order of their lines)
#   out/        the files the run writes or replaces; every other file must
#               come out as it went in, and no other file may appear
#   stdout, stderr  what it prints (nothing, where there is no such file)
# Either a file of the run's own or a fixture stands for each file of out/,
# for stdout and for stderr, never both.
# /dev/null must still be a device after the run.
#
# QUORVEL_E2E_LAUNCHER, when set, is put in front of TOOL (for example
# "wine"). QUORVEL_E2E_WINDOWS=1 expects what a Windows build gives: CR LF
# line ends in standard output and error and in the files the run writes.
#
# QUORVEL_BLESS=1 writes what the run gave instead of comparing: standard
# output, standard error and every file it wrote, each into the fixture that
# stands for it, else into the run's own file (an empty stdout or stderr is
# no file). Only a run that may be blessed by the rule of tests/lib.sh
# (blessable), that ended with the status of its status line and still
# writes each file a fixture stands for; `case` is never written. A
# blessing run ends with status 3, never as a pass: review the diff, run the
# cases again, then commit. Refused in CI and for a Windows build.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
case_dir=$(cd "$2" && pwd)
windows=${QUORVEL_E2E_WINDOWS:-0}
refuse_bless_in_ci
read_run "$case_dir" "${3:-}" || exit 2
for need in "${run_needs[@]}"; do
    case ${need%%: *} in
        root) [ "$(id -u)" = 0 ] ;;
        non-root) [ "$(id -u)" != 0 ] ;;
        posix) [ "$windows" != 1 ] ;;
        windows) [ "$windows" = 1 ] ;;
        *) echo "needs ${need%%: *}: not a condition the runner knows" && exit 2 ;;
    esac || { echo "${need#*: }" && exit 77; }
done

# broken WHY: the case cannot be run as it is written.
broken() {
    echo "$case_dir: $1"
    exit 2
}

make_scratch e2e
expected=$scratch/expected work=$scratch/work
mkdir -p "$expected/out" "$work"
for stream in stdout stderr; do
    cp "$run_dir/$stream" "$expected/" 2>/dev/null || : >"$expected/$stream"
done
[ ! -d "$run_dir/out" ] || cp -a "$run_dir/out/." "$expected/out/"
for index in "${!run_fixture_goldens[@]}"; do
    golden=${run_fixture_goldens[index]}
    case $golden in
        in/?*) continue ;;
        stdout | stderr) [ ! -e "$run_dir/$golden" ] ;;
        out/?*) [ ! -e "$expected/$golden" ] ;;
        *) broken "fixture ${run_fixture_names[index]} as $golden: only in/, out/, stdout or stderr" ;;
    esac || broken "both a file and a fixture stand for $golden"
    mkdir -p "$(dirname "$expected/$golden")"
    cp -a "$(fixture_file "${run_fixture_names[index]}")" "$expected/$golden" ||
        broken "no fixture ${run_fixture_names[index]}"
done
if [ "$windows" = 1 ]; then
    while IFS= read -r -d '' file; do
        sed 's/$/\r/' "$file" >"$file.crlf" && mv "$file.crlf" "$file"
    done < <(find "$expected" -type f -print0)
    run_modes=()
fi
[ -z "$run_stdin_given" ] || [ ! -e "$run_dir/stdin" ] || broken "both a file and a line give stdin"
lay_inputs "$work" || broken "its inputs cannot be laid out"
cp -a "$work" "$scratch/before"
cp -a "$work" "$expected/tree"
cp -a "$expected/out/." "$expected/tree/"
# The modes last: the copies above must read every file, and a mode may take
# that away (a file that may be written and not read).
for entry in "${run_modes[@]}"; do
    [ ! -e "$work/${entry#* }" ] || chmod "${entry%% *}" "$work/${entry#* }"
done

# Standard input through a descriptor of the runner's own, which shares the
# tool's read position: what the tool leaves unread is read after it.
write_stdin "$scratch/stdin"
exec 3<"$scratch/stdin"
(cd "$work" && umask "${run_umask:-$(umask)}" && exec_tool "$tool" "${run_args[@]}") \
    <&3 3<&- >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
cat <&3 >"$scratch/unread"
exec 3<&-

label=${case_dir##*/}${3:+/$3}
for entry in "${run_modes[@]}"; do
    path=${entry#* }
    mode=$(stat -c %a "$work/$path" 2>/dev/null)
    if [ -z "$mode" ] || [ "$((8#$mode))" != "$((8#${entry%% *}))" ]; then
        fail "$path has mode ${mode:-(none)}, expected ${entry%% *}"
    fi
    # Readable again, for the comparisons below.
    [ ! -e "$work/$path" ] || chmod u+rw "$work/$path"
done
[ -z "$run_stdin_unread" ] || cmp -s "$scratch/stdin" "$scratch/unread" ||
    fail "standard input was read; left unread: '$(head -c 80 "$scratch/unread")'"
[ -c /dev/null ] || fail "/dev/null is no longer a device"

# written_files BEFORE AFTER DESTINATION: copies into DESTINATION every file
# (or link) of AFTER that BEFORE does not hold as it is.
written_files() {
    local path
    mkdir -p "$3"
    while IFS= read -r -d '' path; do
        path=${path#./}
        if [ -L "$2/$path" ]; then
            [ -L "$1/$path" ] && [ "$(readlink "$1/$path")" = "$(readlink "$2/$path")" ] && continue
        elif [ -f "$1/$path" ] && [ ! -L "$1/$path" ] && cmp -s "$1/$path" "$2/$path"; then
            continue
        fi
        mkdir -p "$3/$(dirname "$path")"
        cp -a "$2/$path" "$3/$path"
    done < <(cd "$2" && find . \( -type f -o -type l \) -print0)
}

# bless_into TARGET ACTUAL: TARGET, a fixture or a file or folder of the
# run's own, made to hold ACTUAL; an empty or missing ACTUAL leaves nothing of
# the run's own.
bless_into() {
    if [ "${1#"$run_dir"/}" != "$1" ] && { [ ! -e "$2" ] || { [ -f "$2" ] && [ ! -s "$2" ]; }; }; then
        [ -e "$1" ] || return 0
        rm -r "$1"
    elif ! diff -r --no-dereference "$1" "$2" >/dev/null 2>&1; then
        mkdir -p "$(dirname "$1")" && rm -rf "$1" && cp -a "$2" "$1" || exit 2
    else
        return 0
    fi
    echo "blessed ${1#"$run_repository"/}"
    blessed=$((blessed + 1))
}

# bless_run: the run's results into the files that stand for them, where it
# may be blessed; else says why, and returns 1.
bless_run() {
    blessable "$status" "$scratch/stdout" "$scratch/stderr" "$expected/stdout" "$work" "$scratch/before" ||
        return 1
    [ "$status" = "$run_status" ] ||
        { echo "exit status $status, expected $run_status: a status is written in the case, not blessed"; return 1; }
    local written=$scratch/written own=$scratch/own golden path fixture
    written_files "$scratch/before" "$work" "$written"
    for golden in "${run_fixture_goldens[@]}"; do
        [[ $golden != out/* ]] || [ -e "$written/${golden#out/}" ] ||
            { echo "the run no longer writes ${golden#out/}, for which a fixture stands"; return 1; }
    done
    # A file of the repository outside the fixtures (a fixture line's "/"
    # name, as the examples) is what the program must give: never blessed.
    while IFS= read -r -d '' path; do
        path=${path#./}
        fixture=$(fixture_for "out/$path")
        if [[ -n $fixture && $fixture != "$run_fixtures_dir"/* ]] && ! cmp -s "$fixture" "$written/$path"; then
            echo "out/$path differs from ${fixture#"$run_repository"/}, a file of the repository that no blessing changes"
            return 1
        fi
    done < <(cd "$written" && find . -type f -print0)
    bless_into "$(golden_file stdout)" "$scratch/stdout"
    bless_into "$(golden_file stderr)" "$scratch/stderr"
    mkdir -p "$own/out"
    while IFS= read -r -d '' path; do
        path=${path#./}
        fixture=$(fixture_for "out/$path")
        if [ -n "$fixture" ]; then
            bless_into "$fixture" "$written/$path"
        else
            mkdir -p "$own/out/$(dirname "$path")" && cp -a "$written/$path" "$own/out/$path"
        fi
    done < <(cd "$written" && find . \( -type f -o -type l \) -print0)
    rmdir "$own/out" 2>/dev/null
    bless_into "$run_dir/out" "$own/out"
    [ "$run_dir" = "$case_dir" ] || rmdir "$run_dir" 2>/dev/null
    return 0
}

if [ "$bless" = 1 ]; then
    [ "$failures" = 0 ] && bless_run || echo "not blessed"
    end_blessing
fi
if ! cmp -s "$expected/stdout" "$scratch/stdout"; then
    fail "standard output differs:"
    diff "$expected/stdout" "$scratch/stdout" | head -n 40
fi
if ! cmp -s "$expected/stderr" "$scratch/stderr"; then
    fail "standard error differs:"
    diff "$expected/stderr" "$scratch/stderr" | head -n 20
fi
[ "$status" = "$run_status" ] || fail "exit status $status, expected $run_status"
if ! diff -r --no-dereference "$expected/tree" "$work" >"$scratch/tree.diff"; then
    fail "the working folder differs from what was expected:"
    head -n 40 "$scratch/tree.diff"
fi
[ "$failures" = 0 ]
