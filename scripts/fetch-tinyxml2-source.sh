#!/usr/bin/env bash
# Unpacks Debian's own source package of TinyXML-2 into FOLDER/tinyxml2, for
# builds that compile it in (the Windows cross build). Source entries are
# enabled first where the machine has none, derived from its Debian entries.
#
#   fetch-tinyxml2-source.sh FOLDER
set -eu
folder=$1
[ -f "$folder/tinyxml2/tinyxml2.cpp" ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

has_source_entries() {
    grep -qs -E '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
        grep -qs -E '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}

if ! has_source_entries; then
    # shellcheck source=/dev/null
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    # One-line entries: each "deb" line of the release again as "deb-src".
    lines=$(grep -hs -E "^[[:space:]]*deb[[:space:]].*[[:space:]]$codename([-/][a-z-]+)?[[:space:]]" \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' || true)
    if [ -n "$lines" ]; then
        printf '%s\n' "$lines" | "${as_root[@]}" tee /etc/apt/sources.list.d/quorvel-deb-src.list >/dev/null
    fi
    # deb822 entries: each stanza of the release again with Types: deb-src.
    stanzas=$(for file in /etc/apt/sources.list.d/*.sources; do
        if [ ! -f "$file" ] || [ "$(basename "$file")" = quorvel-deb-src.sources ]; then
            continue
        fi
        awk -v codename="$codename" '
            function flush() { if (stanza != "" && release) printf "%s\n", stanza; stanza = ""; release = 0 }
            /^[[:space:]]*$/ { flush(); next }
            /^Types:/ { sub(/deb( |$)/, "deb-src ") }
            /^Suites:/ && index($0, codename) { release = 1 }
            { stanza = stanza $0 "\n" }
            END { flush() }' "$file"
    done)
    if [ -n "$stanzas" ]; then
        printf '%s\n' "$stanzas" | "${as_root[@]}" tee /etc/apt/sources.list.d/quorvel-deb-src.sources >/dev/null
    fi
    "${as_root[@]}" apt-get update -q
fi

mkdir -p "$folder"
cd "$folder"
apt-get source -q tinyxml2
rm -rf tinyxml2
mv "$(find . -maxdepth 1 -type d -name 'tinyxml2-*' | head -n 1)" tinyxml2
