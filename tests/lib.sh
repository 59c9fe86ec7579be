# What the test scripts share, sourced by each: the scratch folder and its
# removal at exit, the command that launches the tool (natively or through
# QUORVEL_E2E_LAUNCHER, as "wine"), the ten arguments of a merge and the
# messages a merge prints, read from the goldens of one end-to-end case so
# that blessing reaches every script, and the one rule for whether a run may
# be blessed.
#
#   . "$(dirname "$0")/../lib.sh"
#
# shellcheck shell=bash

tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_cases=$tests_dir/e2e/cases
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

# arguments_for OUTPUT [DISPLAY_NAME]: sets the array `arguments` to the
# reference case's ten, with OUTPUT as the output file (and DISPLAY_NAME as
# the outfit's name).
# shellcheck disable=SC2034 # for the script that sources this
arguments_for() {
    mapfile -t arguments <"$reference_case/args"
    arguments[5]=$1
    [ $# -lt 2 ] || arguments[9]=$2
}

# copy_inputs FOLDER: the reference case's inputs into FOLDER.
copy_inputs() {
    local fixture
    while IFS= read -r fixture; do
        case $fixture in
            '' | *' as '*) ;;
            *) cp -a "$e2e_fixtures/$fixture" "$1/" ;;
        esac
    done <"$reference_case/fixtures"
}

# without_cr: standard input with the CR of CR LF line ends taken out (a
# Windows build's).
without_cr() {
    tr -d '\r'
}

# expected_prompt [OUTPUT]: the question a merge into OUTPUT asks, the line
# before the last of the reference case's output.
expected_prompt() {
    local prompt reference_output
    prompt=$(tail -n 2 "$reference_case/stdout" | head -n 1)
    reference_output=$(sed -n 6p "$reference_case/args")
    echo "${prompt/\"$reference_output\"/\"${1:-$reference_output}\"}"
}

# expected_success: what a merge says last when it saved.
expected_success() {
    tail -n 1 "$reference_case/stdout"
}

# expected_merge: the file that holds what the reference case's merge
# writes, from its out/ or from the fixture that its fixtures file brings in
# as out/merged.osp.
expected_merge() {
    local output line
    output=$(sed -n 6p "$reference_case/args")
    if [ -f "$reference_case/out/$output" ]; then
        echo "$reference_case/out/$output"
        return
    fi
    while IFS= read -r line; do
        if [ "${line#* as }" = "out/$output" ]; then
            echo "$e2e_fixtures/${line%% as *}"
            return
        fi
    done <"$reference_case/fixtures"
    echo "$reference_case/out/$output"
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
