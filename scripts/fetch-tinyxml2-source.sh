#!/usr/bin/env bash
# Unpacks the source of TinyXML-2 that quorvel is pinned to, Debian's source
# package 9.0.0+dfsg-3.1, into FOLDER/tinyxml2, for the builds that compile
# it in (the Windows cross build, the fuzz build); the build checks its
# SHA-256 before it compiles it (cmake/QuorvelTinyXML2.cmake). apt fetches
# source packages only where its sources list them (deb-src): where they do
# not, root gets them listed (scripts/enable-deb-src.sh), and another user is
# told the command to run.
#
#   fetch-tinyxml2-source.sh FOLDER
set -eu
folder=$1
version=9.0.0+dfsg-3.1
[ -f "$folder/tinyxml2/tinyxml2.cpp" ] && exit 0

has_source_entries() {
    grep -qs -E '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
        grep -qs -E '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}

if ! has_source_entries; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The source of TinyXML-2 comes from Debian's source packages, which apt's sources"
        echo "do not list here. List them, then run this again:"
        echo "    sudo $(dirname "$0")/enable-deb-src.sh"
        exit 1
    fi
    "$(dirname "$0")/enable-deb-src.sh"
fi

mkdir -p "$folder"
cd "$folder"
apt-get source -q "tinyxml2=$version"
rm -rf tinyxml2
mv "tinyxml2-${version%-*}" tinyxml2
