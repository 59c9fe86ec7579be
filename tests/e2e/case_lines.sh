#!/usr/bin/env bash
# The runner reads a case's words exactly, and refuses, without running the
# tool, a case it cannot read as the header of run_case.sh says: words that
# bash would expand or read as operators, kinds of line it does not know, no
# status, a golden that two files stand for. A stand-in for the tool prints
# its arguments and its standard input, and leaves a mark that it ran.
#
#   case_lines.sh
set -u
unset QUORVEL_BLESS QUORVEL_E2E_LAUNCHER QUORVEL_E2E_WINDOWS
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
make_scratch lines
case_dir=$scratch/tests/e2e/cases/case
mkdir -p "$scratch/tests/e2e/fixtures"
cp "$e2e_fixtures/osp1.osp" "$scratch/tests/e2e/fixtures/"
fake=$scratch/fake-quorvel
printf '#!/usr/bin/env bash\ntouch "%s/ran"\nprintf "[%%s]\\n" "$@"\ncat\n' "$scratch" >"$fake"
chmod +x "$fake"
failures=0

# write_case LINES...: a case of LINES, and nothing else.
write_case() {
    rm -rf "$case_dir" "$scratch/ran"
    mkdir -p "$case_dir"
    printf '%s\n' "$@" >"$case_dir/case"
}

# expect_refused WHAT: the runner refuses the case (status 2) and never runs
# the tool.
expect_refused() {
    bash "$tests_dir/e2e/run_case.sh" "$fake" "$case_dir" >"$scratch/said" 2>&1
    local status=$?
    if [ "$status" != 2 ] || [ -e "$scratch/ran" ]; then
        echo "$1: status $status$([ -e "$scratch/ran" ] && echo ', the tool ran'), expected 2: $(head -c 200 "$scratch/said")"
        failures=1
    fi
}

# shellcheck disable=SC2016 # the lines hold what bash would expand, unexpanded
refused=(
    'args: $HOME' 'args: `id`' 'args: "$HOME"' 'args: a;b' 'args: a&' 'args: (a)' 'args: <a'
    'args: *.osp' 'args: {a,b}' 'args: ~' 'args: a\ b' "args: 'open" 'stdin: #' 'statu: 0'
    'fixture osp1.osp as stdin' 'needs root'
)
for line in "${refused[@]}"; do
    write_case "$line" 'status: 0'
    expect_refused "'$line'"
done
write_case 'args: a'
expect_refused "a case without a status line"
write_case 'status: 0' 'variant a'
expect_refused "a case of variants, run without naming one"
write_case 'status: 0' 'fixture osp1.osp as stdout'
echo x >"$case_dir/stdout"
expect_refused "a stdout of the case's own and a fixture for it"

# Every way of writing a word, and standard input of words, each a line.
write_case "args: plain 'two words' \"a \\\"quote\\\" \\n\" \$'tab\\tand\\xe9' '' \"it's\" x\"'\"'y\"'z end" \
    "stdin: '' 'yes, and' \$'\\r'" 'status: 0'
printf '[%s]\n' plain 'two words' 'a "quote" \n' $'tab\tand\xe9' '' "it's" "x'y\"z" end >"$case_dir/stdout"
printf '\nyes, and\n\r\n' >>"$case_dir/stdout"
if ! said=$(bash "$tests_dir/e2e/run_case.sh" "$fake" "$case_dir" 2>&1); then
    echo "the words did not reach the tool as written: $said"
    failures=1
fi
# A variant's stdin takes the place of every run's, whether that one was to
# be left unread or not.
write_case 'stdin unread: yes' 'status: 0' 'variant a' 'stdin: no'
read_run "$case_dir" a
if [ "${run_stdin[*]}" != no ] || [ -n "$run_stdin_unread" ]; then
    echo "a variant's stdin: '${run_stdin[*]}', unread '$run_stdin_unread', expected 'no' read"
    failures=1
fi
[ "$failures" = 0 ]
