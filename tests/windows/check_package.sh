#!/usr/bin/env bash
# Checks the zip of the Windows build, unpacked, under Wine:
#
#   contents            it holds one folder, named as the zip is, with the
#                       program, the documents, the examples and the batch
#                       file in it, and nothing else
#   stripped            its quorvel.exe has no debug sections
#   links               every link of its documents names a file it holds
#   merge-example       its merge-example.bat merges the examples into
#                       their layout, with their mesh and data, as the case
#                       examples-merge-with-their-mesh-and-data does
#   trailing-backslash  a batch file whose quoting cmd.exe reads otherwise
#                       than its author meant ends with the hint of the case
#                       usage-on-a-wrong-argument-count that explains it
#   readme              its README holds the way from the merge to a built
#                       outfit, which the repository's README shares, and no
#                       build steps, which the repository's keeps, nor the
#                       repository's licence file or a Linux shell
#
#   check_package.sh CHECK ZIP
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

check=$1
zip=$(absolute_path "$2")
[ -f "$zip" ] || { echo "no zip at $zip: build it with scripts/build-windows.sh"; exit 1; }
make_scratch zip
(cd "$scratch" && cmake -E tar xf "$zip") || exit 1
package=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d)

case $check in
    contents)
        folders=$(cmake -E tar tf "$zip" | sed 's|/.*||' | sort -u | tr '\n' ' ')
        [ "$folders" = "$(basename "$zip" .zip) " ] || { echo "the zip holds at its top: $folders"; exit 1; }
        listing=$(cmake -E tar tf "$zip" | sed 's|^[^/]*/||' | grep -v '/$' | sort | tr '\n' ' ')
        expected="CHANGELOG.md LICENSE.txt README.md TinyXML-2-LICENSE.txt doc/REFERENCE.md examples/BodySlide/ShapeData/ExampleBody/ExampleBody.nif examples/BodySlide/ShapeData/ExampleBody/ExampleBody.osd examples/BodySlide/ShapeData/ExampleCloak/ExampleCloak.nif examples/BodySlide/ShapeData/ExampleCloak/ExampleCloak.osd examples/BodySlide/SliderSets/ExampleBody.osp examples/BodySlide/SliderSets/ExampleCloak.osp merge-example.bat quorvel.exe "
        [ "$listing" = "$expected" ] || { echo "the zip holds $listing"; exit 1; }
        ;;
    stripped)
        if x86_64-w64-mingw32-objdump -h "$package/quorvel.exe" | grep -q '\.debug'; then
            echo "the zip's quorvel.exe has debug sections"
            exit 1
        fi
        ;;
    links)
        missing=()
        for document in "$package"/*.md "$package"/doc/*.md; do
            while read -r target; do
                [ -e "$(dirname "$document")/$target" ] || missing+=("${document#"$package"/} -> $target")
            done < <(grep -o -E '\]\([^)#]+' "$document" | sed 's/^](//' | grep -v -E '^[a-z]+:')
        done
        [ "${#missing[@]}" -eq 0 ] || { echo "links to files the zip lacks: ${missing[*]}"; exit 1; }
        ;;
    merge-example)
        read_run "$e2e_cases/examples-merge-with-their-mesh-and-data" \
            writes-the-mesh-the-data-and-the-record || exit 2
        echo yes | run_tool cmd /c "$(winepath -w "$package/merge-example.bat")" >"$scratch/said" 2>&1
        status=$?
        layout=$package/examples/BodySlide
        differs=()
        # The project has CR LF line ends on Windows; the record, which only
        # quorvel reads, has the same bytes on every system, as have the mesh
        # and the data files.
        cmp -s <(sed 's/$/\r/' "$(golden_file "out/BodySlide/SliderSets/Example Merged.osp")") \
            "$layout/SliderSets/Example Merged.osp" || differs+=("Example Merged.osp")
        for written in ExampleMerged.nif ExampleBody.osd ExampleCloak.osd quorvel-record.txt; do
            cmp -s "$(golden_file "out/BodySlide/ShapeData/ExampleMerged/$written")" \
                "$layout/ShapeData/ExampleMerged/$written" || differs+=("$written")
        done
        if [ "$status" != 0 ] || [ "${#differs[@]}" != 0 ]; then
            echo "merge-example.bat ended with status $status, and wrote otherwise than expected: ${differs[*]}; it said:"
            tail -n 5 "$scratch/said"
            exit 1
        fi
        ;;
    trailing-backslash)
        # cmd.exe keeps the quote after a trailing backslash ("meshes\armor\")
        # and joins the next arguments to that one.
        printf '%s\r\n' '@echo off' 'cd /d "%~dp0"' \
            'quorvel.exe "Ranger Armor.osp" "Ranger Armor" "Ranger Cloak.osp" "Ranger Cloak" RangerArmorCloak.nif "Ranger Armor with Cloak.osp" RangerArmorCloak "meshes\armor\ranger\" rangerarmorcloak "Ranger Armor with Cloak"' \
            >"$package/trailing-backslash.bat"
        said=$(run_tool cmd /c "$(winepath -w "$package/trailing-backslash.bat")" </dev/null 2>/dev/null |
            without_cr | tail -n 1)
        read_run "$e2e_cases/usage-on-a-wrong-argument-count" a-backslash-before-a-closing-quote || exit 2
        hint=$(tail -n 1 "$(golden_file stdout)")
        [ "$said" = "$hint" ] || { echo "the run ended with '$said', expected '$hint'"; exit 1; }
        ;;
    readme)
        readme=$package/README.md
        build_steps=$(grep -n -E 'build-windows\.sh|scripts/|wsl|apt-get|git clone' "$readme" || true)
        # What is not so in the zip: a file it names otherwise, a shell it has not.
        tick=$'\x60'
        untrue=$(grep -n -F -e "${tick}LICENSE${tick}" -e 'Linux shell' "$readme" || true)
        shared=0
        for section in '## Running it' '## A worked example' '## Before the merge' '## After the merge' \
            '## The warnings' 'To NIF With Reference...'; do
            grep -q -F -- "$section" "$readme" && shared=$((shared + 1))
        done
        if [ -n "$build_steps" ] || [ -n "$untrue" ] || [ "$shared" != 6 ]; then
            echo "the zip's README: build steps: ${build_steps:-none}; not so in the zip: ${untrue:-none}; $shared of 6 sections"
            exit 1
        fi
        ;;
    *)
        echo "no check $check"
        exit 2
        ;;
esac
