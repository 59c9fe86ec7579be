#!/usr/bin/env bash
# Builds quorvel.exe and its zip, then tests them under Wine: the unit tests
# (cross-built in build-windows-tests/ with GoogleTest from Debian's sources
# and MinGW's posix compilers, run by ctest through Wine) and what
# `cmake --install` installs there, every end-to-end case against quorvel.exe
# (CR LF line ends expected), the zip's contents, that its program is
# stripped, that its documents link only to files it holds, that its README
# has the checklist and no build steps, the batch file in it merging the
# examples, a batch file whose quoting cmd.exe reads otherwise than its
# author meant, and quorvel.exe alone on a console (as Explorer starts it)
# waiting for Enter, where in cmd.exe's it does not.
set -eu
cd "$(dirname "$0")/.."

scripts/build-windows.sh
scripts/install-packages.sh wine wine64 googletest binutils-mingw-w64-x86-64
export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all LC_ALL=C.UTF-8
# The first start makes the prefix and says so on standard error.
wineboot --init >/dev/null 2>&1 || true
wineserver --wait || true

failed=()

# GoogleTest needs std::mutex: the posix compilers have it.
cmake --preset windows-tests >/dev/null
cmake --build --preset windows-tests --parallel "$(nproc)"
if ctest --preset windows-tests --parallel "$(nproc)"; then
    echo "passed: the unit tests and the install layout"
else
    failed+=("unit tests or install layout")
fi

exe=$PWD/build-windows/src/quorvel.exe
for case_dir in tests/e2e/cases/*/; do
    name=$(basename "$case_dir")
    status=0
    output=$(QUORVEL_E2E_LAUNCHER=wine QUORVEL_E2E_WINDOWS=1 tests/e2e/run_case.sh "$exe" "$case_dir") ||
        status=$?
    case $status in
        0) echo "passed: $name" ;;
        77) echo "skipped: $name: $output" ;;
        *) printf 'FAILED: %s\n%s\n' "$name" "$output"; failed+=("$name") ;;
    esac
done

# A folder deeper than Windows's old limit of 260 characters, as a mod
# manager's folders can be; winepath cuts such a path short, so it is
# written out here (Wine's drive Z: is /).
deep=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-deep.XXXXXX")
long=$deep
while [ "${#long}" -lt 300 ]; do
    long=$long/a-folder-of-a-mod-manager-with-a-long-name
done
mkdir -p "$long"
cp tests/e2e/fixtures/osp1.osp tests/e2e/fixtures/osp2.osp "$long/"
windows_long="Z:${long//\//\\}"
saved=0
for _ in 1 2; do
    said=$(echo yes | wine "$exe" "$windows_long\\osp1.osp" "Outfit One" "$windows_long\\osp2.osp" \
        "Outfit Two" merged.nif "$windows_long\\merged.osp" MergedData 'meshes\merged' merged \
        "Merged Outfit" 2>&1 | tr -d '\r' | tail -n 1)
    [ "$said" = Success ] && cmp -s <(sed 's/$/\r/' tests/e2e/fixtures/merged.osp) "$long/merged.osp" &&
        saved=$((saved + 1))
done
rm -rf "$deep"
if [ "$saved" = 2 ]; then
    echo "passed: a path of ${#windows_long} characters, written and written again"
else
    echo "FAILED: a path of ${#windows_long} characters"
    failed+=("long path")
fi

if QUORVEL_E2E_LAUNCHER=wine tests/race/parallel_runs.sh "$exe"; then
    echo "passed: parallel runs into one file"
else
    failed+=("parallel runs")
fi

zip=$(ls build-windows/quorvel-*-win64.zip)
listing=$(cmake -E tar tf "$zip" | sed 's|^[^/]*/||' | grep -v '/$' | sort | tr '\n' ' ')
expected="CHANGELOG.md LICENSE.txt README.md TinyXML-2-LICENSE.txt doc/REFERENCE.md examples/ExampleBody.osp examples/ExampleCloak.osp merge-example.bat quorvel.exe "
if [ "$listing" = "$expected" ]; then
    echo "passed: the zip holds $listing"
else
    echo "FAILED: the zip holds $listing"
    failed+=(zip)
fi

unpacked=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-zip.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip")
package=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
if x86_64-w64-mingw32-objdump -h "$package/quorvel.exe" | grep -q '\.debug'; then
    echo "FAILED: the zip's quorvel.exe has debug sections"
    failed+=(strip)
else
    echo "passed: the zip's quorvel.exe is stripped ($(stat -c %s "$package/quorvel.exe") bytes)"
fi
# Every link of the zip's documents names a file that the zip holds.
missing=()
for document in "$package"/*.md "$package"/doc/*.md; do
    while read -r target; do
        [ -e "$(dirname "$document")/$target" ] || missing+=("${document#"$package"/} -> $target")
    done < <(grep -o -E '\]\([^)#]+' "$document" | sed 's/^](//' | grep -v -E '^[a-z]+:')
done
if [ "${#missing[@]}" -eq 0 ]; then
    echo "passed: every link of the zip's documents is to a file in the zip"
else
    echo "FAILED: links to files the zip lacks: ${missing[*]}"
    failed+=(links)
fi

# The zip's README is for whoever unpacked it: no build steps, which the
# repository's README keeps, and the way from the merge to a built outfit,
# which both share.
readme=$package/README.md
build_steps=$(grep -n -E 'build-windows\.sh|scripts/|wsl|apt-get|git clone' "$readme" || true)
shared=0
for section in '## Running it' '## A worked example' '## Before the merge' '## After the merge' \
    '## The warnings' 'To NIF With Reference...'; do
    grep -q -F -- "$section" "$readme" && shared=$((shared + 1))
done
if [ -z "$build_steps" ] && [ "$shared" = 6 ]; then
    echo "passed: the zip's README holds the way to a built outfit, and no build steps"
else
    echo "FAILED: the zip's README: build steps: ${build_steps:-none}; $shared of 6 sections"
    failed+=("zip README")
fi

golden="tests/e2e/cases/examples-merge/out/Example Merged.osp"
if echo yes | wine cmd /c "$(winepath -w "$package/merge-example.bat")" >/dev/null 2>&1 &&
    cmp -s <(sed 's/$/\r/' "$golden") "$package/ExampleMerged.osp"; then
    echo "passed: merge-example.bat"
else
    echo "FAILED: merge-example.bat"
    failed+=(merge-example.bat)
fi

# cmd.exe keeps the quote after a trailing backslash ("meshes\armor\") and
# joins the next arguments to that one: the usage text then says why.
printf '%s\r\n' '@echo off' 'cd /d "%~dp0"' \
    'quorvel.exe "Ranger Armor.osp" "Ranger Armor" "Ranger Cloak.osp" "Ranger Cloak" RangerArmorCloak.nif "Ranger Armor with Cloak.osp" RangerArmorCloak "meshes\armor\ranger\" rangerarmorcloak "Ranger Armor with Cloak"' \
    >"$package/trailing-backslash.bat"
said=$(wine cmd /c "$(winepath -w "$package/trailing-backslash.bat")" </dev/null 2>/dev/null |
    tr -d '\r' | tail -n 1)
if [ "$said" = "$(tail -n 1 tests/e2e/cases/usage-on-a-wrong-argument-count/variants/a-backslash-before-a-closing-quote/stdout)" ]; then
    echo "passed: a trailing backslash in a .bat file is explained"
else
    echo "FAILED: a trailing backslash in a .bat file: the run ended with '$said'"
    failed+=(trailing-backslash.bat)
fi

# Started from Explorer, quorvel.exe is alone on a console of its own, which
# closes with it: it ends every run with a line and waits for Enter there,
# also past the rest of the line that its answer was read from; in the
# console of cmd.exe it does not. Wine makes a console of a terminal, which
# `script` gives it, with its keys from a pipe. Spaces come through as cursor
# moves, so what it shows is compared without escapes, spaces and line ends.
console_out=$(mktemp "${TMPDIR:-/tmp}/quorvel-console.XXXXXX")
console_keys=$(mktemp -u "${TMPDIR:-/tmp}/quorvel-keys.XXXXXX")
console_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-console-run.XXXXXX")
trap 'rm -rf "$unpacked" "$console_out" "$console_keys" "$console_dir"' EXIT
console_shows() {
    sed -E 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$console_out" | tr -d '\r\n ' | grep -q -F -- "$1"
}
# Runs COMMAND in a terminal; then, for each pair of LINE and KEYS, waits
# until LINE shows and the program has stayed two seconds more, and types
# KEYS. Sets console_status to the command's status, "waited no more" where
# it ended before a LINE's keys, or "never showed LINE".
run_on_console() {
    local command=$1
    shift
    rm -f "$console_keys" && mkfifo "$console_keys"
    timeout 120 script -qec "$command" /dev/null <"$console_keys" >"$console_out" 2>&1 &
    local pid=$!
    exec 3>"$console_keys"
    console_status=
    while [ "$#" -ge 2 ]; do
        local tries=0
        until console_shows "$1"; do
            tries=$((tries + 1))
            if [ "$tries" -gt 240 ] || ! kill -0 "$pid" 2>/dev/null; then
                console_status="never showed $1"
                break 2
            fi
            sleep 0.25
        done
        sleep 2
        kill -0 "$pid" 2>/dev/null || { console_status="waited no more after $1"; break; }
        printf '%s' "$2" >&3
        shift 2
    done
    exec 3>&-
    local status=0
    wait "$pid" || status=$?
    [ -n "$console_status" ] || console_status=$status
}
press_enter=PressEntertoclosethiswindow.
run_on_console "wine '$exe'" "$press_enter" $'\r'
if [ "$console_status" = 1 ]; then
    echo "passed: alone on its console, the usage text ends with a wait for Enter"
else
    echo "FAILED: alone on its console, the usage text: $console_status"
    failed+=("wait in a console of its own")
fi
cp tests/e2e/fixtures/osp1.osp tests/e2e/fixtures/osp2.osp "$console_dir/"
run_on_console "cd '$console_dir' && wine '$exe' osp1.osp 'Outfit One' osp2.osp 'Outfit Two' merged.nif merged.osp MergedData 'meshes\\merged' merged 'Merged Outfit'" \
    "Type'yes'" $'yes\r' "Success$press_enter" $'\r'
if [ "$console_status" = 0 ] && [ -f "$console_dir/merged.osp" ]; then
    echo "passed: alone on its console, a merge ends with a wait for another Enter"
else
    echo "FAILED: alone on its console, a merge: $console_status"
    failed+=("wait after a merge")
fi
run_on_console "wine cmd /c '$exe'"
if [ "$console_status" = 1 ] && ! console_shows "$press_enter"; then
    echo "passed: in the console of cmd.exe, no wait"
else
    echo "FAILED: in the console of cmd.exe: status $console_status, or it waited"
    failed+=("no wait in cmd.exe")
fi

[ "${#failed[@]}" -eq 0 ] || { echo "failed under Wine: ${failed[*]}"; exit 1; }
