#!/usr/bin/env bash
# Tests the scripts of a release: release-version.sh prints the version that
# CMake read from CMakeLists.txt, accepts the tag of that version and refuses
# every other; package-release.sh, in a scratch copy of the repository's
# scripts with a CMakeLists.txt, CHANGELOG.md and zip of its own, writes the
# zip, a SHA-256 sum that CMake's own hash agrees with, and the version's
# notes, and refuses where the zip or the version's section is missing.
#
#   release_scripts.sh REPOSITORY VERSION CMAKE
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
repository=$1
version=$2
cmake=$3
label=release-scripts

# expect_refusal NAME SAYS COMMAND...: COMMAND ends with status 1, and
# what it prints holds SAYS.
expect_refusal() {
    local name=$1 says=$2 said status
    shift 2
    said=$("$@" 2>&1)
    status=$?
    if [ "$status" != 1 ] || ! grep -q -F -- "$says" <<<"$said"; then
        fail "$name: status $status, said '$said'; expected status 1 and '$says'"
    fi
}

said=$("$repository/scripts/release-version.sh")
[ "$said" = "$version" ] || fail "release-version.sh printed '$said' where CMake read $version"
said=$("$repository/scripts/release-version.sh" "v$version") ||
    fail "release-version.sh refused the tag v$version of the version declared"
[ "$said" = "$version" ] || fail "release-version.sh v$version printed '$said'"

# Tags of other versions, or of this one spelt otherwise.
next_patch=${version%.*}.$((${version##*.} + 1))
refused_tags=("$version" "v$next_patch" "V$version" "v$version.0" "v$version-rc1" "release-$version"
    "v" "")
for tag in "${refused_tags[@]}"; do
    expect_refusal "the tag '$tag'" "The tag '$tag' is not v$version" \
        "$repository/scripts/release-version.sh" "$tag"
done

make_scratch release
tree=$scratch/tree
mkdir -p "$tree/scripts" "$tree/build-windows"
cp "$repository/scripts/release-version.sh" "$repository/scripts/package-release.sh" "$tree/scripts/"
printf 'cmake_minimum_required(VERSION 3.21)\nproject(quorvel VERSION 2.5.1 LANGUAGES CXX)\n' \
    >"$tree/CMakeLists.txt"
printf '# Changes\n\n## Unreleased\n\n- Not yet.\n\n## 2.5.0\n\n- Earlier.\n' >"$tree/CHANGELOG.md"
zip=quorvel-2.5.1-win64.zip

expect_refusal "package-release.sh without a zip" "run scripts/build-windows.sh" \
    "$tree/scripts/package-release.sh"
head -c 100000 /dev/urandom >"$tree/build-windows/$zip"
expect_refusal "package-release.sh without the version in CHANGELOG.md" \
    'CHANGELOG.md has no section "## 2.5.1"' "$tree/scripts/package-release.sh"

printf '# Changes\n\n## Unreleased\n\n- Not yet.\n\n## 2.5.1\n\n- **Merges faster.**\n  Twice.\n\n## 2.5.0\n\n- Earlier.\n' \
    >"$tree/CHANGELOG.md"
if ! "$tree/scripts/package-release.sh" >"$scratch/said" 2>&1; then
    fail "package-release.sh failed: $(cat "$scratch/said")"
else
    released=$(cd "$tree/build-release" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
    [ "$released" = "$zip $zip.sha256 release-notes.md " ] || fail "build-release/ holds $released"
    cmp -s "$tree/build-windows/$zip" "$tree/build-release/$zip" || fail "the released zip is not the one built"
    expected_sum="$("$cmake" -E sha256sum "$tree/build-windows/$zip" | cut -d ' ' -f 1)  $zip"
    [ "$(cat "$tree/build-release/$zip.sha256")" = "$expected_sum" ] ||
        fail "the sum file holds '$(cat "$tree/build-release/$zip.sha256")', expected '$expected_sum'"
    notes=$(cat "$tree/build-release/release-notes.md")
    [ "$notes" = "$(printf -- '- **Merges faster.**\n  Twice.')" ] || fail "the release notes are '$notes'"
fi

for declaration in '' 'project(quorvel VERSION 2.5.1 LANGUAGES CXX)\nproject(quorvel VERSION 2.6.0)\n' \
    'project(quorvel LANGUAGES CXX)\n'; do
    printf 'cmake_minimum_required(VERSION 3.21)\n%b' "$declaration" >"$tree/CMakeLists.txt"
    expect_refusal "release-version.sh with '$declaration'" "declares no one version" \
        "$tree/scripts/release-version.sh"
done
[ "$failures" -eq 0 ]
