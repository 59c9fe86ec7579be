#!/usr/bin/env bash
# Lets apt fetch Debian's source packages (apt-get source), where its
# sources list none: for each entry of the release, the same entry again as
# deb-src, in /etc/apt/sources.list.d/quorvel-deb-src.list (one-line
# entries) and quorvel-deb-src.sources (deb822 stanzas); then apt-get update.
# Delete those two files to undo it. As root only: it writes under /etc/apt.
#
#   sudo scripts/enable-deb-src.sh
set -eu

if [ "$(id -u)" -ne 0 ]; then
    echo "This writes under /etc/apt: run it as root (sudo scripts/enable-deb-src.sh)"
    exit 1
fi

# shellcheck source=/dev/null
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
# One-line entries: each "deb" line of the release again as "deb-src".
lines=$(grep -hs -E "^[[:space:]]*deb[[:space:]].*[[:space:]]$codename([-/][a-z-]+)?[[:space:]]" \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' || true)
if [ -n "$lines" ]; then
    printf '%s\n' "$lines" >/etc/apt/sources.list.d/quorvel-deb-src.list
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
    printf '%s\n' "$stanzas" >/etc/apt/sources.list.d/quorvel-deb-src.sources
fi
apt-get update -q
