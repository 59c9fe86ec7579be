# What the test scripts share, sourced by each: the scratch folder and its
# removal at exit, the command that launches the tool (natively or through
# QUORVEL_E2E_LAUNCHER, as "wine"), the ten arguments of a merge and the
# messages a merge prints, read from the goldens of one end-to-end case so
# that blessing reaches every script, the one rule for whether a run may be
# blessed, and the count of the failed checks.
#
#   . "$(dirname "$0")/../lib.sh"
#
# shellcheck shell=bash

tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_cases=$tests_dir/e2e/cases
# shellcheck disable=SC2034 # for the scripts that source this
e2e_fixtures=$tests_dir/e2e/fixtures
launcher=${QUORVEL_E2E_LAUNCHER:-}
bless=${QUORVEL_BLESS:-0}

# The case whose run the scripts repeat in their own ways (through pipes, in
# parallel, as another user): a merge of the two shared fixtures into a new
# merged.osp.
reference_case=$e2e_cases/save-gives-a-new-file-the-mode-of-any-new-file

# absolute_path PATH: PATH from the root, for a tool run in another folder.
absolute_path() {
    echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}

# fail WHY...: counts a failure of the check that `label` names, and says
# which and why; a script ends with status 1 where `failures` is not 0.
failures=0
label=
fail() {
    echo "FAIL [$label]: $*"
    failures=$((failures + 1))
}

exit_commands=()
# at_exit COMMAND: COMMAND runs at exit, before the scratch folder goes.
at_exit() {
    exit_commands+=("$1")
}
clean_up() {
    local command
    for command in "${exit_commands[@]}"; do
        eval "$command"
    done
    if [ -n "${scratch:-}" ]; then
        chmod -R u+rwx "$scratch" 2>/dev/null
        rm -rf "$scratch"
    fi
}

# make_scratch NAME: $scratch, a new folder of its own, removed at exit.
make_scratch() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-$1.XXXXXX") || exit 2
    trap clean_up EXIT
}

# exec_tool TOOL ARGUMENTS...: replaces the shell with TOOL, behind the
# launcher where there is one.
exec_tool() {
    # shellcheck disable=SC2086 # the launcher is a command with its options
    exec $launcher "$@"
}

# run_tool TOOL ARGUMENTS...: runs TOOL, behind the launcher where there is
# one.
run_tool() {
    # shellcheck disable=SC2086 # the launcher is a command with its options
    $launcher "$@"
}

# The end-to-end cases' format, as the header of tests/e2e/run_case.sh says,
# read here for the runner and for every script that repeats a case's run.

# case_variants CASE_DIR: the names of the case's variants, one a line;
# nothing for a case that is a single run.
case_variants() {
    sed -n 's/^variant //p' "$1/case"
}

# case_words TEXT: sets the array `words` to TEXT read as bash reads words,
# of quoted strings ('...', "...", $'...') and plain characters; anything
# that bash would expand, or read as an operator, is refused. Each quoted
# string matched whole can expand nothing, and so is decoded by bash itself.
case_words() {
    local text=$1 word part
    words=()
    while text=${text#"${text%%[![:space:]]*}"} && [ -n "$text" ]; do
        word=
        while [ -n "$text" ] && [[ $text != [[:space:]]* ]]; do
            if [[ $text =~ ^\'[^\']*\' ]] || [[ $text =~ ^\$\'([^\'\\]|\\.)*\' ]] ||
                [[ $text =~ ^\"([^\"\\\$\`]|\\.)*\" ]]; then
                eval "part=${BASH_REMATCH[0]}"
            elif [[ $text =~ ^[^][:space:]\'\"\\\$\`\;\&\|\(\)\<\>\*\?\{\}~#[]+ ]]; then
                part=${BASH_REMATCH[0]}
            else
                echo "not a word that stands for itself, quote it: $text"
                return 1
            fi
            word+=$part
            text=${text:${#BASH_REMATCH[0]}}
        done
        words+=("$word")
    done
}

# read_run CASE_DIR [VARIANT]: reads the lines of CASE_DIR/case that hold for
# the run (the case's own, or VARIANT's) into run_args, run_stdin (words, and
# run_stdin_given, run_stdin_unread), run_status, run_umask, run_modes ("MODE
# PATH"), run_fixture_names and run_fixture_goldens (what each stands for),
# run_needs ("KIND: WHY"), and run_dir, the folder of the run's own files.
# Says why and returns 1 where the case cannot be read so.
# shellcheck disable=SC2034 # for the scripts that source this
read_run() {
    local case_dir=$1 variant=${2:-} line section='' found='' value
    local source=$case_dir/case
    run_dir=$case_dir${variant:+/$variant}
    run_repository=$(cd "$case_dir/../../../.." && pwd)
    run_fixtures_dir=$run_repository/tests/e2e/fixtures
    run_args=() run_stdin=() run_stdin_given='' run_stdin_unread='' run_status='' run_umask=''
    run_modes=() run_fixture_names=() run_fixture_goldens=() run_needs=()
    if [ -z "$variant" ] && [ -n "$(case_variants "$case_dir")" ]; then
        echo "$source: the case has variants; name one"
        return 1
    fi
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
            '' | '#'*) continue ;;
            'variant '*)
                section=${line#variant }
                [ "$section" = "$variant" ] && found=1
                continue
                ;;
        esac
        [ -z "$section" ] || [ "$section" = "$variant" ] || continue
        value=${line#*:}
        case $line in
            'args:'*) case_words "$value" && run_args=("${words[@]}") ;;
            'stdin:'* | 'stdin unread:'*)
                case_words "$value" && run_stdin=("${words[@]}") && run_stdin_given=1 &&
                    if [[ $line == 'stdin unread:'* ]]; then run_stdin_unread=1; else run_stdin_unread=''; fi
                ;;
            'status: '*) run_status=${value# } ;;
            'umask: '*) run_umask=${value# } ;;
            'mode '*) run_modes+=("${line#mode }") ;;
            'fixture '*' as '*)
                value=${line#fixture }
                run_fixture_names+=("${value%% as *}")
                run_fixture_goldens+=("${value#* as }")
                ;;
            'fixture '*)
                value=${line#fixture }
                run_fixture_names+=("$value")
                run_fixture_goldens+=("in/${value##*/}")
                ;;
            'needs '*': '*) run_needs+=("${line#needs }") ;;
            *) false ;;
        esac || {
            echo "$source: cannot read the line: $line"
            return 1
        }
    done <"$source"
    if [ -n "$variant" ] && [ -z "$found" ]; then
        echo "$source: no variant $variant"
        return 1
    fi
    [ -n "$run_status" ] || { echo "$source: no status line for the run"; return 1; }
}

# fixture_file NAME: the file or folder that a fixture line names: one of
# tests/e2e/fixtures/, or, for a NAME that begins with /, of the repository.
fixture_file() {
    case $1 in
        /*) echo "$run_repository$1" ;;
        *) echo "$run_fixtures_dir/$1" ;;
    esac
}

# fixture_for GOLDEN: the fixture that stands for the run's GOLDEN (stdout,
# stderr, in/PATH or out/PATH): that of the last line that names it, or a
# folder that holds it; nothing where no line does.
fixture_for() {
    local index golden
    for ((index = ${#run_fixture_goldens[@]} - 1; index >= 0; index--)); do
        golden=${run_fixture_goldens[index]%/}
        case $1 in
            "$golden") fixture_file "${run_fixture_names[index]}" ;;
            "$golden"/*) echo "$(fixture_file "${run_fixture_names[index]}")/${1#"$golden"/}" ;;
            *) continue ;;
        esac
        return
    done
}

# golden_file GOLDEN: the file that stands for the run's GOLDEN: its own
# where it has one, else the fixture for it; the path of its own where
# neither is.
golden_file() {
    local fixture
    fixture=$(fixture_for "$1")
    if [ -e "$run_dir/$1" ] || [ -L "$run_dir/$1" ] || [ -z "$fixture" ]; then
        echo "$run_dir/$1"
    else
        echo "$fixture"
    fi
}

# lay_inputs FOLDER: the run's working folder before it runs, into FOLDER:
# the fixtures that stand for files of in/, in the order of their lines, each
# in place of what stood at its path, then the run's own in/ over them.
lay_inputs() {
    local index path
    for index in "${!run_fixture_goldens[@]}"; do
        path=${run_fixture_goldens[index]}
        [[ $path == in/?* ]] || continue
        path=$1/${path#in/}
        mkdir -p "$(dirname "$path")" && rm -rf "$path" &&
            cp -a "$(fixture_file "${run_fixture_names[index]}")" "$path" || return 1
    done
    [ ! -d "$run_dir/in" ] || cp -a "$run_dir/in/." "$1/"
}

# write_stdin FILE: the run's standard input into FILE: its own file stdin,
# else the words of its stdin line, each a line, else nothing.
write_stdin() {
    if [ -f "$run_dir/stdin" ]; then
        cp "$run_dir/stdin" "$1"
    elif [ "${#run_stdin[@]}" -gt 0 ]; then
        printf '%s\n' "${run_stdin[@]}" >"$1"
    else
        : >"$1"
    fi
}

# arguments_for OUTPUT [DISPLAY_NAME]: sets the array `arguments` to the
# reference case's ten, with OUTPUT as the output file (and DISPLAY_NAME as
# the outfit's name).
# shellcheck disable=SC2034 # for the script that sources this
arguments_for() {
    read_run "$reference_case" || exit 2
    arguments=("${run_args[@]}")
    arguments[5]=$1
    [ $# -lt 2 ] || arguments[9]=$2
}

# copy_inputs FOLDER: the reference case's inputs into FOLDER.
copy_inputs() {
    read_run "$reference_case" && lay_inputs "$1" || exit 2
}

# without_cr: standard input with the CR of CR LF line ends taken out (a
# Windows build's).
without_cr() {
    tr -d '\r'
}

# expected_prompt [OUTPUT]: the question a merge into OUTPUT asks, the line
# before the last of the reference case's output.
expected_prompt() {
    local prompt
    read_run "$reference_case" || exit 2
    prompt=$(tail -n 2 "$(golden_file stdout)" | head -n 1)
    echo "${prompt/\"${run_args[5]}\"/\"${1:-${run_args[5]}}\"}"
}

# expected_success: what a merge says last when it saved.
expected_success() {
    read_run "$reference_case" || exit 2
    tail -n 1 "$(golden_file stdout)"
}

# expected_merge: the file that holds what the reference case's merge
# writes.
expected_merge() {
    read_run "$reference_case" || exit 2
    golden_file "out/${run_args[5]}"
}

# What a run prints where it ends through std::terminate or out of memory:
# a case expects these, or a run that says them is not blessed.
crash_lines=("Unexpected error" "Out of memory")

# blessable STATUS STDOUT STDERR EXPECTED_STDOUT FOLDER [BEFORE]: whether a
# run may be blessed; where not, says why. Never a run that ended otherwise
# than with status 0 or 1 (a crash, a signal, a sanitizer), that wrote
# anything but warning lines to standard error, that printed what a run ends
# with when it ends through std::terminate or out of memory where
# EXPECTED_STDOUT (which may not exist) holds no such line, or that left a
# temporary file of the save in FOLDER that BEFORE (a copy of FOLDER from
# before the run) did not hold. A run expected to end through std::terminate
# may leave its temporary file: nothing unwinds to remove it.
blessable() {
    local status=$1 stdout=$2 stderr=$3 expected=$4 folder=$5 before=${6:-} line crash_expected=
    if [ "$status" != 0 ] && [ "$status" != 1 ]; then
        echo "exit status $status: a run that crashed or was killed is not blessed"
        return 1
    fi
    if grep -qv '^warning: ' "$stderr"; then
        echo "standard error holds more than warning lines; not blessed:"
        grep -v '^warning: ' "$stderr" | head -n 10
        return 1
    fi
    for line in "${crash_lines[@]}"; do
        if grep -qF -- "$line" "$expected" 2>/dev/null; then
            crash_expected=1
        elif grep -q -F -- "$line" "$stdout"; then
            echo "the run says '$line', which it was not expected to say; not blessed"
            return 1
        fi
    done
    [ -n "$crash_expected" ] && return 0
    local temporary left=()
    while IFS= read -r -d '' temporary; do
        temporary=${temporary#"$folder"/}
        [ -n "$before" ] && [ -e "$before/$temporary" ] && continue
        left+=("$temporary")
    done < <(find "$folder" -regextype posix-extended -regex '.*\.[0-9a-f]{16}\.tmp' -print0)
    if [ "${#left[@]}" -gt 0 ]; then
        echo "the run left a temporary file (${left[*]}); not blessed"
        return 1
    fi
}

# expect_golden GOLDEN ACTUAL STATUS STDOUT STDERR FOLDER: ACTUAL (a file) is
# what the file GOLDEN holds; when blessing, GOLDEN is written from ACTUAL
# instead, where the run that gave it is blessable, and `blessed` counts it.
# Says why where it fails, and returns 1.
blessed=0
expect_golden() {
    local golden=$1 actual=$2
    if [ "$bless" = 1 ]; then
        blessable "$3" "$4" "$5" "$golden" "$6" || return 1
        if ! cmp -s "$actual" "$golden"; then
            cp "$actual" "$golden"
            echo "blessed ${golden#"$tests_dir"/}"
            blessed=$((blessed + 1))
        fi
    elif ! cmp -s "$actual" "$golden"; then
        echo "it said '$(tr '\n' '|' <"$actual")', expected '$(tr '\n' '|' <"$golden" 2>/dev/null)'"
        return 1
    fi
}

# refuse_bless_in_ci: blessing is for a developer's native build.
refuse_bless_in_ci() {
    if [ "$bless" = 1 ] && { [ -n "${CI:-}" ] || [ "${QUORVEL_E2E_WINDOWS:-0}" = 1 ] || [ -n "$launcher" ]; }; then
        echo "QUORVEL_BLESS is for a developer's native build, not for CI, Windows or a launcher"
        exit 2
    fi
}

# end_blessing: a blessing run says how many files it wrote and ends with
# status 3, never as a pass.
end_blessing() {
    if [ "$bless" = 1 ]; then
        echo "blessed $blessed file(s); run the tests again without QUORVEL_BLESS to check them"
        exit 3
    fi
}
