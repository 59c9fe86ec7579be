#!/usr/bin/env bash
# Runs scripts/install-packages.sh as root with a stand-in for apt-get
# (QUORVEL_APT_GET) and package lists of a scratch folder's (APT_CONFIG), and
# checks that each apt-get it runs waits for dpkg's locks, that a failed
# update is tried again while another process holds the lists' lock, and
# that one failed for another reason ends the script at once.
#
#   install_packages_waits.sh REPOSITORY
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
install_packages=$1/scripts/install-packages.sh

if [ "$(id -u)" -ne 0 ]; then
    echo "install-packages.sh runs apt-get as root alone; as another user it prints the command"
    exit 77
fi
make_scratch install-packages
mkdir "$scratch/lists"
lock=$scratch/lists/lock
: >"$lock"
printf 'Dir::State::Lists "%s/lists/";\n' "$scratch" >"$scratch/apt.conf"
# The stand-in logs each command line; its update fails where the lock is
# held, as apt-get's does, or always where STAND_IN_UPDATE is "fails".
cat >"$scratch/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$STAND_IN_LOG"
case " $* " in
    *" update "*)
        [ "${STAND_IN_UPDATE:-}" != fails ] && flock -n "$STAND_IN_LOCK" true || exit 100 ;;
esac
EOF
chmod +x "$scratch/apt-get"

failures=0
# run_case NAME EXPECTED_STATUS EXPECTED_COMMANDS [HOLD_SECONDS] [UPDATE]:
# runs the script, another process holding the lists' lock for HOLD_SECONDS,
# and compares its status and the stand-in's commands: each one's
# subcommand, a "+" after it where it ran more than once in a row.
run_case() {
    local name=$1 expected_status=$2 expected_commands=$3 hold=${4:-0} status commands
    : >"$scratch/log"
    if [ "$hold" -gt 0 ]; then
        flock "$lock" sleep "$hold" &
        until ! flock -n "$lock" true; do sleep 0.1; done
    fi
    QUORVEL_APT_GET=$scratch/apt-get APT_CONFIG=$scratch/apt.conf STAND_IN_LOG=$scratch/log \
        STAND_IN_LOCK=$lock STAND_IN_UPDATE=${5:-} \
        "$install_packages" quorvel-no-such-package >"$scratch/said" 2>&1
    status=$?
    wait
    commands=$(sed -E 's/^(-q |-o [^ ]+ )*//; s/ .*//' "$scratch/log" | uniq -c |
        awk '{ printf "%s%s ", $2, ($1 > 1 ? "+" : "") }')
    if [ "$status" != "$expected_status" ] || [ "$commands" != "$expected_commands" ]; then
        echo "$name: status $status, apt-get run as: $commands; expected $expected_status, $expected_commands"
        sed 's/^/    /' "$scratch/said"
        failures=$((failures + 1))
    fi
    while IFS= read -r line; do
        case " $line " in
            *" -o DPkg::Lock::Timeout="[1-9]*) ;;
            *)
                echo "$name: apt-get $line does not wait for dpkg's locks"
                failures=$((failures + 1))
                ;;
        esac
    done <"$scratch/log"
}

run_case "no other run of apt" 0 "update install "
run_case "another process holds the lists' lock for 3 s" 0 "update+ install " 3
run_case "an update that fails with no lock held" 1 "update " 0 fails
[ "$failures" -eq 0 ]
