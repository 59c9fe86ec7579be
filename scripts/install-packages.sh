#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing, and nothing
# when all are there. As root it runs apt-get, which waits up to ten minutes
# for another run of apt or dpkg that holds the package manager's locks (as
# a fresh machine's automatic upgrades do) instead of failing at once; as
# another user it says which are missing and the one command that installs
# them, and stops: it never asks for a password on its own.
#
# QUORVEL_APT_GET names the apt-get to run (apt-get where unset), so that a
# test can see what it is given.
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

# lock_is_held FILE: whether a process holds a lock on FILE. /proc/locks
# lists apt's locks (fcntl's) and flock's by inode; the device is left out,
# as a container's file system may show it otherwise than stat does.
lock_is_held() {
    local inode
    inode=$(stat -L -c %i "$1" 2>/dev/null) || return 1
    grep -q -E "^[0-9]+: .*:$inode " /proc/locks
}

apt_get=${QUORVEL_APT_GET:-apt-get}
lock_seconds=600
apt_options=(-q -o "DPkg::Lock::Timeout=$lock_seconds")
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# apt-get update (apt 2.6) gives up at once on the lock of the package lists,
# whatever DPkg::Lock::Timeout says: it is tried again while another process
# holds that lock.
lists_lock=$(apt-config shell lists Dir::State::Lists/d | sed -E "s/^lists='(.*)'$/\1/")lock
deadline=$((SECONDS + lock_seconds))
until "$apt_get" "${apt_options[@]}" update; do
    if ! lock_is_held "$lists_lock" || [ "$SECONDS" -ge "$deadline" ]; then
        exit 1
    fi
    echo "Waiting for the other run of apt that holds $lists_lock"
    sleep 2
done
"$apt_get" "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}"
