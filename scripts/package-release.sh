#!/usr/bin/env bash
# Puts what a release publishes into build-release/, for the version that
# CMakeLists.txt declares: the zip that scripts/build-windows.sh made,
# quorvel-VERSION-win64.zip; its SHA-256 sum, quorvel-VERSION-win64.zip.sha256,
# as sha256sum writes it (the hash, two spaces, the zip's name), checked
# again once written; and release-notes.md, the section "## VERSION" of
# CHANGELOG.md. Stops where the zip or that section is missing.
set -eu
cd "$(dirname "$0")/.."

version=$(scripts/release-version.sh)
zip=quorvel-$version-win64.zip
if [ ! -f "build-windows/$zip" ]; then
    echo "No build-windows/$zip to release: run scripts/build-windows.sh first"
    exit 1
fi
# The lines after the heading of this version, up to the next heading.
notes=$(awk -v heading="## $version" '
    $0 == heading { inside = 1; next }
    inside && /^## / { exit }
    inside { print }' CHANGELOG.md)
if [ -z "$(echo "$notes" | tr -d '[:space:]')" ]; then
    echo "CHANGELOG.md has no section \"## $version\" of what this version changes: write it first"
    exit 1
fi

rm -rf build-release
mkdir build-release
cp "build-windows/$zip" build-release/
echo "$notes" | sed '/./,$!d' >build-release/release-notes.md
cd build-release
sha256sum "$zip" >"$zip.sha256"
sha256sum --check --quiet "$zip.sha256"
echo "build-release/: $zip, $zip.sha256, release-notes.md"
