#!/usr/bin/env bash
# Unpacks the source of TinyXML-2 that quorvel is pinned to, Debian 12's
# source package 9.0.0+dfsg-3.1, into FOLDER/tinyxml2, on Debian 12 or any
# later release: the configure of a build that compiles it in
# (QUORVEL_TINYXML2_FETCH: the Windows cross builds, the fuzz build) runs it
# with the build folder's _deps/, and checks the source's SHA-256 before it
# compiles it (cmake/QuorvelTinyXML2.cmake). apt fetches it from the Debian
# mirror that this machine's apt sources name, through a sources list and
# package lists of its own in FOLDER/apt: nothing under /etc/apt is changed,
# and any user may run it.
#
#   fetch-tinyxml2-source.sh FOLDER
set -eu
folder=$1
release=bookworm
version=9.0.0+dfsg-3.1
[ -f "$folder/tinyxml2/tinyxml2.cpp" ] && exit 0

# shellcheck source=/dev/null
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# The mirror of the entries for this machine's own release, one-line entries
# ("deb [options] URI SUITE ...") first, then deb822 stanzas.
mirror=$(
    {
        sed -E -n 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+([^[:space:]]+).*/\2 \3/p' \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] || continue
            awk '
                function flush() { if (uris != "") { split(uris, u, " "); n = split(suites, s, " ");
                    for (i = 1; i <= n; i++) print u[1], s[i] } uris = ""; suites = "" }
                /^[[:space:]]*$/ { flush(); next }
                /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
                /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
                END { flush() }' "$file"
        done
    } | awk -v codename="$codename" '$2 == codename { print $1; exit }'
)
if [ -z "$mirror" ]; then
    echo "No Debian mirror for '$codename' in apt's sources here, to fetch TinyXML-2 $version from"
    exit 1
fi

apt_dir=$(mkdir -p "$folder/apt" && cd "$folder/apt" && pwd)
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $release main" \
    >"$apt_dir/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    # The download goes into folders of this user's: apt's own user may not
    # reach them.
    -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_options[@]}" update -q
cd "$folder"
apt-get "${apt_options[@]}" source -q "tinyxml2=$version"
rm -rf tinyxml2
mv "tinyxml2-${version%-*}" tinyxml2
