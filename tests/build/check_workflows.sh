#!/usr/bin/env bash
# Checks the forge's workflows (.github/workflows/) against what CI and a
# release must be: every step that runs a command runs one script of the
# repository's, which exists and may be executed, and nothing else; every
# job runs in Debian 12; one workflow runs .ci/run on every push, with CI
# set; one, on a tag v*, checks the tag against the version the build
# declares before anything is built, builds the zip, tests it under Wine,
# writes its SHA-256 sum, and releases the zip and the sum. Then checks that
# the same rules refuse copies of the workflows with one fault each.
#
#   check_workflows.sh REPOSITORY
# shellcheck disable=SC2016 # $ in single quotes is the workflows' text
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
repository=$1

# workflow_lines FILE: the lines of a workflow that the rules read, one
# "KIND VALUE" each, in the file's order: on-push, tags, container, runs-on,
# ci-env, run, uses, asset (a file that a release uploads).
workflow_lines() {
    awk '
        function value(line) { sub(/^[^:]*:[[:space:]]*/, "", line); return line }
        assets && match($0, /^[[:space:]]*/) && RLENGTH <= assets_indent { assets = 0 }
        assets { line = $0; gsub(/^[[:space:]]+|[[:space:]]+$/, "", line); if (line != "") print "asset", line; next }
        /^on:[[:space:]]*push[[:space:]]*$/ { print "on-push" }
        /^[[:space:]]+tags:/ { print "tags", value($0) }
        /^[[:space:]]+container:/ { print "container", value($0) }
        /^[[:space:]]+runs-on:/ { print "runs-on", value($0) }
        /^[[:space:]]+CI:[[:space:]]*"?true"?[[:space:]]*$/ { print "ci-env" }
        /^[[:space:]]+(- )?run:/ { print "run", value($0) }
        /^[[:space:]]+(- )?uses:/ { print "uses", value($0) }
        /^[[:space:]]+files:[[:space:]]*\|/ { assets = 1; match($0, /^[[:space:]]*/); assets_indent = RLENGTH; next }
        /^[[:space:]]+files:[[:space:]]*[^|[:space:]]/ { print "asset", value($0) }
    ' "$1"
}

# workflow_faults FOLDER: one line for each rule that the workflows in
# FOLDER break; nothing where they keep every one.
workflow_faults() {
    local file name kind value command program ci_found=0 release_found=0 lines steps
    for file in "$1"/*.yml "$1"/*.yaml; do
        [ -f "$file" ] || continue
        lines=$(workflow_lines "$file")
        name=$(basename "$file")
        steps=()
        while read -r kind value; do
            case $kind in
                run)
                    command=$(sed -E 's|[[:space:]]*<[[:space:]]*/dev/null[[:space:]]*$||' <<<"$value")
                    if [ -z "$command" ] || [[ $command == [\|\>]* ]]; then
                        echo "$name: a step runs a block of commands, not one script"
                        continue
                    fi
                    if [[ $command == *[\;\|\&\`]* ]] || [[ $command == *'$('* ]]; then
                        echo "$name: a step does more than call a script: $command"
                    fi
                    program=${command%% *}
                    if [[ $program != */* ]] || [ ! -f "$repository/$program" ] || [ ! -x "$repository/$program" ]; then
                        echo "$name: a step runs $program, which is no script of the repository's"
                    fi
                    steps+=("$command")
                    ;;
                uses) steps+=("uses $value") ;;
            esac
        done <<<"$lines"
        if [ "$(grep -c '^runs-on ' <<<"$lines")" != "$(grep -c -x 'container debian:12' <<<"$lines")" ]; then
            echo "$name: a job runs elsewhere than in a container of debian:12"
        fi
        if printf '%s\n' "${steps[@]}" | grep -q -x '\.ci/run'; then
            ci_found=1
            grep -q -x on-push <<<"$lines" || echo "$name: .ci/run does not run on every push"
            grep -q -x ci-env <<<"$lines" || echo "$name: .ci/run runs without CI=true"
        fi
        if grep -q -x 'tags \["v\*"\]' <<<"$lines"; then
            release_found=1
            release_faults "$name" "$lines" "${steps[@]}"
        fi
    done
    [ "$ci_found" = 1 ] || echo "no workflow runs .ci/run"
    [ "$release_found" = 1 ] || echo "no workflow runs on a tag v*"
}

# release_faults NAME LINES STEPS...: the rules that the release workflow
# NAME breaks, its steps in order.
release_faults() {
    local name=$1 lines=$2 index=0 step tag_check='' build='' tests='' sum='' release=''
    shift 2
    for step in "$@"; do
        index=$((index + 1))
        case $step in
            'scripts/release-version.sh "$GITHUB_REF_NAME"' | 'scripts/release-version.sh ${{ github.ref_name }}')
                tag_check=${tag_check:-$index} ;;
            scripts/build-windows.sh) build=${build:-$index} ;;
            scripts/test-windows.sh) tests=${tests:-$index} ;;
            scripts/package-release.sh) sum=${sum:-$index} ;;
            'uses softprops/action-gh-release@'*) release=${release:-$index} ;;
        esac
    done
    [ -n "$tag_check" ] || echo "$name: no step checks the tag against the version (scripts/release-version.sh with the tag)"
    [ -n "$build" ] || echo "$name: no step builds the zip (scripts/build-windows.sh)"
    [ -n "$tests" ] || echo "$name: no step tests the zip under Wine (scripts/test-windows.sh)"
    [ -n "$sum" ] || echo "$name: no step writes the zip's SHA-256 sum (scripts/package-release.sh)"
    [ -n "$release" ] || echo "$name: no step makes the release"
    if [ -n "$tag_check" ] && [ -n "$build" ] && [ "$tag_check" -gt "$build" ]; then
        echo "$name: the tag is checked after the zip is built"
    fi
    if [ -n "$tests" ] && [ -n "$sum" ] && [ -n "$release" ] &&
        { [ "$sum" -lt "$tests" ] || [ "$release" -lt "$sum" ]; }; then
        echo "$name: the release does not follow the tests and the sum"
    fi
    grep -q -x 'asset build-release/quorvel-\*-win64.zip' <<<"$lines" ||
        echo "$name: the release does not upload the zip that package-release.sh puts in build-release/"
    grep -q -x 'asset build-release/quorvel-\*-win64.zip.sha256' <<<"$lines" ||
        echo "$name: the release does not upload the zip's .sha256"
}

status=0
faults=$(workflow_faults "$repository/.github/workflows")
if [ -n "$faults" ]; then
    echo "the workflows break these rules:"
    echo "$faults"
    status=1
fi

# Each mutation of the workflows, a sed script, and the fault that the rules
# must then report.
mutations=(
    '/release-version.sh/d' 'no step checks the tag'
    's|release-version.sh "$GITHUB_REF_NAME"|release-version.sh|' 'no step checks the tag'
    '/package-release.sh/d' 'no step writes the zip'"'"'s SHA-256 sum'
    '/win64.zip.sha256$/d' 'does not upload the zip'"'"'s .sha256'
    's|scripts/build-windows.sh|scripts/build-windows-zip.sh|' 'runs scripts/build-windows-zip.sh, which is no script'
    's|run: scripts/test-windows.sh|run: scripts/test-windows.sh \&\& echo tested|' 'does more than call a script'
    's|run: scripts/test-windows.sh.*|run: \||' 'runs a block of commands'
    's|container: debian:12|container: debian:11|' 'elsewhere than in a container of debian:12'
    's|^on: push$|on: pull_request|' '.ci/run does not run on every push'
    '/^      CI: "true"$/d' 'runs without CI=true'
    '/release-version.sh/d; /run: scripts\/package-release.sh/a\        run: scripts/release-version.sh "$GITHUB_REF_NAME"' 'the tag is checked after the zip is built'
    's|tags: \["v\*"\]|branches: [main]|' 'no workflow runs on a tag v*'
)
make_scratch workflows
for ((index = 0; index < ${#mutations[@]}; index += 2)); do
    mutation=${mutations[index]}
    expected=${mutations[index + 1]}
    rm -rf "$scratch/workflows"
    cp -r "$repository/.github/workflows" "$scratch/workflows"
    for file in "$scratch"/workflows/*; do
        sed -i "$mutation" "$file"
    done
    if cmp -s <(cat "$repository"/.github/workflows/*) <(cat "$scratch"/workflows/*); then
        echo "the mutation '$mutation' changes nothing in the workflows: the test is out of date"
        status=1
        continue
    fi
    said=$(workflow_faults "$scratch/workflows")
    if ! grep -q -F -- "$expected" <<<"$said"; then
        echo "with '$mutation', the rules did not say '$expected'; they said: ${said:-nothing}"
        status=1
    fi
done
exit "$status"
