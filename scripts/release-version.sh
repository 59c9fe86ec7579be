#!/usr/bin/env bash
# Prints the version that the build declares, in `project(quorvel VERSION
# ...)` of CMakeLists.txt. Given a tag, checks first that the tag names that
# version, as "v" and the version (v1.2.0), and refuses any other, so that no
# release goes out under the name of another version.
#
#   release-version.sh [TAG]
set -eu
cd "$(dirname "$0")/.."

version=$(sed -n -E 's/^project\(quorvel VERSION ([0-9]+(\.[0-9]+)*)[ )].*/\1/p' CMakeLists.txt)
if [ -z "$version" ] || [ "$(echo "$version" | wc -l)" -ne 1 ]; then
    echo "CMakeLists.txt declares no one version in a line project(quorvel VERSION ...)" >&2
    exit 1
fi
if [ $# -gt 0 ] && [ "$1" != "v$version" ]; then
    echo "The tag '$1' is not v$version, the version that CMakeLists.txt declares: tag v$version, or change the version in CMakeLists.txt first" >&2
    exit 1
fi
echo "$version"
