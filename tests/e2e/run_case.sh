#!/usr/bin/env bash
# Runs one end-to-end case against the built tool and compares, byte for byte,
# what it prints, its exit status and every file of its working folder.
#
#   run_case.sh TOOL CASE_FOLDER
#
# A case folder holds:
#   args        the arguments, one per line (an empty line is an empty argument)
#   stdin       standard input (optional; empty input when absent)
#   stdout      the expected standard output
#   stderr      the expected standard error (optional; empty when absent)
#   status      the expected exit status
#   fixtures    files (or folders) of tests/e2e/fixtures/ that the case
#               shares with others, one per line (optional): "NAME" copies
#               NAME into the working folder, "NAME as in/PATH" copies it
#               there as PATH, and "NAME as out/PATH" expects it as the file
#               PATH that the run writes, as a file of out/ would be
#   in/         the working folder before the run, laid over the fixtures
#               (optional)
#   repo-files  files of the repository to copy into the working folder, one
#               path per line, relative to the repository (optional)
#   out/        the files the run writes or replaces (optional); every other
#               file must come out as it went in, and no other file may appear.
#               A file named .keep in it stands for nothing: it only keeps an
#               out/ that expects no file in the repository
#   variants/   (optional) folders that each make a run of their own: a
#               variant's `args`, `stdin`, `stdout`, `stderr`, `status` and
#               `out/` replace the case's, its `in/` is laid over the case's
#               (a folder of its own may stand where the case has a file);
#               a variant's `fixtures` come in after the case's in/, and
#               where they name files as out/ they are the variant's out/
#               with its own out/ folder
#   umask       (optional) the file mode creation mask the tool runs under,
#               in octal
#   modes       (optional) lines "MODE PATH", MODE in octal: PATH is given
#               MODE before the run where it exists, and must have MODE after
#               it (not checked for a Windows build)
#   stdin-unread  (optional) the tool must leave all of standard input unread
#   not-on-windows  (optional) why the case cannot hold for a Windows build
#   only-on-windows  (optional) why the case holds for a Windows build alone
#   needs-root, needs-unprivileged-user  (optional) why the case holds only
#               for that kind of user; for the other it is skipped, with exit
#               status 77 (tests/unprivileged/run_as_nobody.sh runs the latter as
#               nobody when the suite runs as root)
# /dev/null must still be a device after every run.
#
# QUORVEL_E2E_LAUNCHER, when set, is put in front of TOOL (for example
# "wine"). QUORVEL_E2E_WINDOWS=1 expects what a Windows build gives: CR LF
# line ends in standard output and error and in the files the run writes;
# cases that hold a `not-on-windows` file are skipped, with exit status 77,
# and so are cases that hold an `only-on-windows` file without it.
#
# QUORVEL_BLESS=1 writes what the run gave back into the case instead of
# comparing: its standard output, standard error, status and the files it
# wrote, into the variant's own files where it has them or where its result
# differs from a sibling's, else into the case's. A written file that a
# fixture stood for keeps the fixture where it is that file, else takes its
# place in out/ (the fixture's line goes). No run is blessed unless every
# run of the case may be, by the rule of tests/lib.sh (blessable): status 0
# or 1, nothing but warning lines on standard error, no crash's last words
# that the case did not expect already, no temporary file left. A blessing
# run says how many files it wrote and ends with status 3, never as a pass:
# review the diff, run the cases again, then commit. Refused in CI and for a
# Windows build.
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
case_dir=$(cd "$2" && pwd)
repo=$(cd "$tests_dir/.." && pwd)
windows=${QUORVEL_E2E_WINDOWS:-0}
refuse_bless_in_ci
if [ "$windows" = 1 ] && [ -f "$case_dir/not-on-windows" ]; then
    cat "$case_dir/not-on-windows"
    exit 77
fi
if [ "$windows" != 1 ] && [ -f "$case_dir/only-on-windows" ]; then
    cat "$case_dir/only-on-windows"
    exit 77
fi
if [ "$(id -u)" = 0 ] && [ -f "$case_dir/needs-unprivileged-user" ]; then
    cat "$case_dir/needs-unprivileged-user"
    exit 77
fi
if [ "$(id -u)" != 0 ] && [ -f "$case_dir/needs-root" ]; then
    cat "$case_dir/needs-root"
    exit 77
fi

make_scratch e2e

to_crlf() {
    sed 's/$/\r/' "$1" >"$1.crlf" && mv "$1.crlf" "$1"
}

# fixtures_as OWNER KIND: the lines of OWNER's fixtures file that bring a
# fixture in as KIND (in or out), as "SOURCE PATH" with a tab between them;
# a line of a name alone brings that name in.
fixtures_as() {
    local line
    [ -f "$1/fixtures" ] || return 0
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        case $line in
            *" as $2/"*) printf '%s\t%s\n' "${line%% as "$2"/*}" "${line#* as "$2"/}" ;;
            *" as "*) ;;
            *) [ "$2" = in ] && printf '%s\t%s\n' "$line" "${line##*/}" ;;
        esac
    done <"$1/fixtures"
}

# lay_fixtures OWNER FOLDER: OWNER's fixtures that come in, into FOLDER.
lay_fixtures() {
    local source path
    while IFS=$'\t' read -r source path; do
        mkdir -p "$2/$(dirname "$path")"
        rm -rf "${2:?}/$path"
        cp -a "$repo/tests/e2e/fixtures/$source" "$2/$path"
    done < <(fixtures_as "$1" in)
}

# has_own VARIANT KIND: whether VARIANT has its own KIND (for out, an out/
# folder or fixtures as out/).
has_own() {
    [ -n "$1" ] || return 1
    [ -e "$1/$2" ] && return 0
    [ "$2" = out ] && [ -n "$(fixtures_as "$1" out)" ]
}

# own_or_case VARIANT NAME: the variant's file or folder NAME where it has
# one, else the case's (which may not exist either).
own_or_case() {
    if [ -n "$1" ] && [ -e "$1/$2" ]; then
        echo "$1/$2"
    else
        echo "$case_dir/$2"
    fi
}

# expected_out OWNER: a folder of the files that OWNER (the case or a
# variant) expects the run to write, from its out/ and its fixtures as out/;
# a folder that does not exist where OWNER expects nothing of its own. Each
# call, made in a command substitution, takes a new name of its own.
expected_out() {
    local owner=$1 folder source path
    folder=$(mktemp -u "$scratch/assembled.XXXXXXXX")
    if [ -d "$owner/out" ]; then
        mkdir -p "$folder"
        cp -a "$owner/out/." "$folder/"
        rm -f "$folder/.keep"
    fi
    while IFS=$'\t' read -r source path; do
        mkdir -p "$folder/$(dirname "$path")"
        cp -a "$repo/tests/e2e/fixtures/$source" "$folder/$path"
    done < <(fixtures_as "$owner" out)
    echo "$folder"
}

# written_files BEFORE AFTER DESTINATION: copies into DESTINATION every file
# (or link) of AFTER that BEFORE does not hold as it is.
written_files() {
    local before=$1 after=$2 destination=$3 path
    mkdir -p "$destination"
    while IFS= read -r -d '' path; do
        path=${path#./}
        if [ -L "$after/$path" ]; then
            [ -L "$before/$path" ] && [ "$(readlink "$before/$path")" = "$(readlink "$after/$path")" ] &&
                continue
        elif [ -f "$before/$path" ] && [ ! -L "$before/$path" ] && cmp -s "$before/$path" "$after/$path"; then
            continue
        fi
        mkdir -p "$destination/$(dirname "$path")"
        cp -a "$after/$path" "$destination/$path"
    done < <(cd "$after" && find . \( -type f -o -type l \) -print0)
}

# same_tree A B: whether the two folders hold the same files, .keep aside.
same_tree() {
    diff -r --no-dereference -x .keep "$1" "$2" >/dev/null 2>&1
}

# bless KIND: writes what the runs gave for KIND (stdout, stderr, status or
# out) back into the case. A variant with a file of its own gets its result
# there. The others share the case's: it keeps its content where one of them
# gave that, else takes the first one's result, and each variant whose result
# differs from it gets a file of its own. An empty standard error and an out/
# without files are written as no file where that means the same.
bless() {
    local kind=$1 label variant actual
    local -a sharing=()
    for label in "${labels[@]}"; do
        variant=${variant_of[$label]}
        if has_own "$variant" "$kind"; then
            bless_into "$kind" "$scratch/$label/actual/$kind" "$variant"
        else
            sharing+=("$label")
        fi
    done
    [ "${#sharing[@]}" -gt 0 ] || return 0
    local keep=
    for label in "${sharing[@]}"; do
        same_result "$kind" "$scratch/$label/actual/$kind" "$case_dir" && keep=1
    done
    if [ -z "$keep" ]; then
        bless_into "$kind" "$scratch/${sharing[0]}/actual/$kind" "$case_dir"
    fi
    for label in "${sharing[@]}"; do
        actual=$scratch/$label/actual/$kind
        same_result "$kind" "$actual" "$case_dir" && continue
        bless_into "$kind" "$actual" "${variant_of[$label]}"
    done
}

# same_result KIND ACTUAL OWNER: whether ACTUAL is what OWNER's KIND (which
# may not exist) stands for.
same_result() {
    case $1 in
        out)
            local expected
            expected=$(expected_out "$3")
            [ -d "$expected" ] || expected=$scratch/no-files
            same_tree "$2" "$expected" ;;
        stderr) cmp -s "$2" "$([ -e "$3/stderr" ] && echo "$3/stderr" || echo /dev/null)" ;;
        *) [ -e "$3/$1" ] && cmp -s "$2" "$3/$1" ;;
    esac
}

# in_case OWNER NAME: the path of OWNER's NAME in the case folder.
in_case() {
    if [ "$1" = "$case_dir" ]; then
        echo "$2"
    else
        echo "${1#"$case_dir"/}/$2"
    fi
}

# drop_fixture_line OWNER LINE: LINE no longer in OWNER's fixtures file,
# which goes where no line is left.
drop_fixture_line() {
    grep -vxF -- "$2" "$1/fixtures" >"$scratch/fixtures.new"
    if [ -s "$scratch/fixtures.new" ]; then
        cat "$scratch/fixtures.new" >"$1/fixtures"
    else
        rm -f "$1/fixtures"
    fi
    echo "blessed $(in_case "$1" fixtures) (no longer: $2)"
    blessed=$((blessed + 1))
}

# bless_out ACTUAL OWNER: OWNER's out/ and fixtures as out/ made to stand
# for the written files in ACTUAL.
bless_out() {
    local actual=$1 owner=$2 source path
    rm -rf "$owner/out"
    cp -a "$actual" "$owner/out"
    while IFS=$'\t' read -r source path; do
        if [ -f "$owner/out/$path" ] && [ ! -L "$owner/out/$path" ] &&
            cmp -s "$owner/out/$path" "$repo/tests/e2e/fixtures/$source"; then
            rm "$owner/out/$path"
        else
            drop_fixture_line "$owner" "$source as out/$path"
        fi
    done < <(fixtures_as "$owner" out)
    find "$owner/out" -mindepth 1 -type d -empty -delete
    if [ -z "$(ls -A "$owner/out")" ]; then
        rmdir "$owner/out"
        # A variant that expects no file where the case expects some.
        [ -z "$(ls -A "$actual")" ] && [ -z "$(fixtures_as "$owner" out)" ] &&
            mkdir "$owner/out" && touch "$owner/out/.keep"
    fi
}

# bless_into KIND ACTUAL OWNER
bless_into() {
    local kind=$1 actual=$2 owner=$3
    same_result "$kind" "$actual" "$owner" && return 0
    local means_none=
    case $kind in
        out) [ -z "$(ls -A "$actual")" ] && means_none=1 ;;
        stderr) [ -s "$actual" ] || means_none=1 ;;
    esac
    if [ -n "$means_none" ] && { [ "$owner" = "$case_dir" ] || same_result "$kind" "$actual" "$case_dir"; }; then
        rm -rf "${owner:?}/$kind"
        if [ "$kind" = out ]; then
            local source path
            while IFS=$'\t' read -r source path; do
                drop_fixture_line "$owner" "$source as out/$path"
            done < <(fixtures_as "$owner" out)
        fi
    elif [ "$kind" = out ]; then
        bless_out "$actual" "$owner"
    else
        cp "$actual" "$owner/$kind"
    fi
    echo "blessed $(in_case "$owner" "$kind")"
    blessed=$((blessed + 1))
}

failures=0

# run_variant LABEL VARIANT_FOLDER (empty for the case itself)
run_variant() {
    local label=$1 variant=$2
    local work=$scratch/$label/work before=$scratch/$label/before expected=$scratch/$label/expected
    mkdir -p "$work" "$expected/tree"
    lay_fixtures "$case_dir" "$work"
    [ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/"
    if [ -n "$variant" ]; then
        lay_fixtures "$variant" "$work"
        if [ -d "$variant/in" ]; then
            local entry
            for entry in "$variant/in"/* "$variant/in"/.[!.]*; do
                [ -e "$entry" ] || [ -L "$entry" ] || continue
                # A folder of the variant's in place of a file of the case's.
                if [ -d "$entry" ] && [ ! -L "$entry" ] && [ ! -d "$work/${entry##*/}" ]; then
                    rm -f "$work/${entry##*/}"
                fi
            done
            cp -a "$variant/in/." "$work/"
        fi
    fi
    if [ -f "$case_dir/repo-files" ]; then
        while IFS= read -r file; do
            [ -n "$file" ] && cp -a "$repo/$file" "$work/"
        done <"$case_dir/repo-files"
    fi
    cp -a "$work/." "$expected/tree/"
    cp -a "$work" "$before"
    # The modes last: the copies above must read every file, and a mode may
    # take that away (a file that may be written and not read).
    local mode path
    if [ -f "$case_dir/modes" ] && [ "$windows" != 1 ]; then
        while read -r mode path; do
            [ -e "$work/$path" ] && chmod "$mode" "$work/$path"
        done <"$case_dir/modes"
    fi
    local out_dir out_owner=$case_dir
    has_own "$variant" out && out_owner=$variant
    out_dir=$(expected_out "$out_owner")
    if [ -d "$out_dir" ]; then
        local written
        while IFS= read -r -d '' written; do
            mkdir -p "$expected/tree/$(dirname "$written")"
            cp -a "$out_dir/$written" "$expected/tree/$written"
            [ "$windows" = 1 ] && to_crlf "$expected/tree/$written"
        done < <(cd "$out_dir" && find . -type f -print0)
    fi
    local stdout_file status_file stderr_file
    stdout_file=$(own_or_case "$variant" stdout)
    status_file=$(own_or_case "$variant" status)
    stderr_file=$(own_or_case "$variant" stderr)
    [ -f "$stderr_file" ] || stderr_file=/dev/null
    cp "$stdout_file" "$expected/stdout" 2>/dev/null || : >"$expected/stdout"
    cp "$stderr_file" "$expected/stderr"
    if [ "$windows" = 1 ]; then
        to_crlf "$expected/stdout"
        to_crlf "$expected/stderr"
    fi

    local stdin_file
    stdin_file=$(own_or_case "$variant" stdin)
    [ -f "$stdin_file" ] || stdin_file=/dev/null

    local args=()
    mapfile -t args <"$(own_or_case "$variant" args)"

    local mask
    mask=$(cat "$case_dir/umask" 2>/dev/null || umask)

    # Standard input through a descriptor of the runner's own, which shares
    # the tool's read position: what the tool leaves unread is read after it.
    exec 3<"$stdin_file"
    (cd "$work" && umask "$mask" && exec_tool "$tool" "${args[@]}") \
        <&3 3<&- >"$scratch/$label/stdout" 2>"$scratch/$label/stderr"
    local status=$?
    cat <&3 >"$scratch/$label/unread"
    exec 3<&-
    echo "$status" >"$scratch/$label/status"

    local ok=1
    if [ -f "$case_dir/modes" ] && [ "$windows" != 1 ]; then
        local actual
        while read -r mode path; do
            actual=$(stat -c %a "$work/$path" 2>/dev/null)
            if [ -z "$actual" ] || [ "$((8#$actual))" != "$((8#$mode))" ]; then
                echo "[$label] $path has mode ${actual:-(none)}, expected $mode"
                ok=0
            fi
            # Readable again, for the comparisons below.
            [ -e "$work/$path" ] && chmod u+rw "$work/$path"
        done <"$case_dir/modes"
    fi
    if [ "$bless" = 1 ]; then
        mkdir -p "$scratch/$label/actual"
        cp "$scratch/$label/stdout" "$scratch/$label/stderr" "$scratch/$label/status" \
            "$scratch/$label/actual/"
        written_files "$before" "$work" "$scratch/$label/actual/out"
        if ! blessable "$status" "$scratch/$label/stdout" "$scratch/$label/stderr" "$stdout_file" \
            "$work" "$before" >"$scratch/$label/why"; then
            sed "s/^/[$label] /" "$scratch/$label/why"
            ok=0
        fi
    else
        if ! cmp -s "$expected/stdout" "$scratch/$label/stdout"; then
            echo "[$label] standard output differs:"
            diff "$expected/stdout" "$scratch/$label/stdout" | head -n 40
            ok=0
        fi
        if ! cmp -s "$expected/stderr" "$scratch/$label/stderr"; then
            echo "[$label] standard error differs:"
            diff "$expected/stderr" "$scratch/$label/stderr" | head -n 20
            ok=0
        fi
        if [ "$status" != "$(cat "$status_file")" ]; then
            echo "[$label] exit status $status, expected $(cat "$status_file")"
            ok=0
        fi
        if ! diff -r --no-dereference "$expected/tree" "$work" >"$scratch/$label/tree.diff"; then
            echo "[$label] working folder differs from what was expected:"
            head -n 40 "$scratch/$label/tree.diff"
            ok=0
        fi
    fi
    if [ -f "$case_dir/stdin-unread" ] && ! cmp -s "$stdin_file" "$scratch/$label/unread"; then
        echo "[$label] standard input was read; left unread: '$(head -c 80 "$scratch/$label/unread")'"
        ok=0
    fi
    if [ ! -c /dev/null ]; then
        echo "[$label] /dev/null is no longer a device"
        ok=0
    fi
    [ "$ok" = 1 ] || failures=$((failures + 1))
}

labels=()
declare -A variant_of=()
if [ -d "$case_dir/variants" ]; then
    for variant in "$case_dir"/variants/*/; do
        variant=${variant%/}
        labels+=("$(basename "$variant")")
        variant_of[$(basename "$variant")]=$variant
    done
else
    labels=(case)
    variant_of[case]=
fi
for label in "${labels[@]}"; do
    run_variant "$label" "${variant_of[$label]}"
done
if [ "$bless" = 1 ]; then
    if [ "$failures" = 0 ]; then
        mkdir -p "$scratch/no-files"
        for kind in stdout stderr status out; do
            bless "$kind"
        done
    else
        echo "not blessed: a run of the case may not be blessed"
    fi
    end_blessing
fi

[ "$failures" = 0 ]
