#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing, and nothing
# when all are there. As root it runs apt-get; as another user it says which
# are missing and the one command that installs them, and stops: it never
# asks for a password on its own.
set -eu

missing=()
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}"
    echo "Install them, then run this again:"
    echo "    sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
fi
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
