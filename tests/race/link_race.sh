#!/usr/bin/env bash
# Another user races the output's name against root's runs: in a folder that
# everyone may write, with the sticky bit (as /tmp), nobody flips
# out.osp between a project of nobody's and a symbolic link into a folder
# that only root may enter. However the flips fall between a run's steps,
# root never writes there: a link of another user's to a file not yet made
# is not followed, and where the system protects links
# (fs.protected_symlinks=1) neither is one to root's existing file; a name
# that changes during the save is not replaced.
#
#   link_race.sh TOOL [RUNS]
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"

tool=$(absolute_path "$1")
runs=${2:-300}
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
    echo "needs root and setpriv (util-linux), to race as another user against root"
    exit 77
fi
make_scratch race
attacker=
# shellcheck disable=SC2016 # expanded at exit
at_exit '[ -n "$attacker" ] && kill "$attacker" 2>/dev/null && wait "$attacker" 2>/dev/null'
chmod 755 "$scratch"
shared=$scratch/shared
guarded=$scratch/guarded
mkdir -m 1777 "$shared"
mkdir -m 700 "$guarded"
copy_inputs "$scratch"
chmod 644 "$scratch"/*.osp
printf '<SliderSetInfo version="1">\n    <SliderSet name="Hers"/>\n</SliderSetInfo>\n' >"$scratch/hers.osp"
chmod 644 "$scratch/hers.osp"

# race VICTIM: nobody flips shared/out.osp between a copy of hers.osp and a
# link to VICTIM while root runs the tool into it RUNS times.
race() {
    local victim=$1
    # As fast as the system renames: perl (essential in Debian) calls
    # rename(2) itself, where mv would start a process for each flip.
    # shellcheck disable=SC2016 # the program is perl's, its variables too
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups -- perl -e '
        my ($folder, $project, $victim) = @ARGV;
        chdir $folder or die;
        system("cp", $project, "mine.osp") == 0 or die;
        while (1) {
            unlink("project.new");
            link("mine.osp", "project.new") and rename("project.new", "out.osp");
            unlink("link.new");
            symlink($victim, "link.new") and rename("link.new", "out.osp");
        }' "$shared" "$scratch/hers.osp" "$victim" 2>/dev/null &
    attacker=$!
    local run
    for run in $(seq "$runs"); do
        arguments_for "$shared/out.osp" "Root $run"
        (cd "$scratch" && echo yes | "$tool" "${arguments[@]}") >/dev/null 2>&1
        # A file of root's at the name would keep nobody from flipping it
        # (the sticky bit): it goes, and the race goes on.
        [ -O "$shared/out.osp" ] && rm -f "$shared/out.osp"
    done
    kill "$attacker" 2>/dev/null
    wait "$attacker" 2>/dev/null
    attacker=
}

label="a link to a file not yet made in a folder of root's"
race "$guarded/victim.osp"
[ -z "$(ls -A "$guarded")" ] || fail "root wrote into the guarded folder: $(ls -A "$guarded")"

label="a link to root's existing file"
if [ "$(cat /proc/sys/fs/protected_symlinks 2>/dev/null)" = 1 ]; then
    printf 'root'"'"'s own file\n' >"$guarded/victim.osp"
    chmod 600 "$guarded/victim.osp"
    cp -a "$guarded/victim.osp" "$scratch/victim.before"
    race "$guarded/victim.osp"
    cmp -s "$scratch/victim.before" "$guarded/victim.osp" || fail "root's file was written"
    [ "$(ls -A "$guarded")" = victim.osp ] || fail "root wrote into the guarded folder: $(ls -A "$guarded")"
else
    echo "skipped [$label]: the system follows every link here (fs.protected_symlinks is not 1)"
fi

[ "$failures" = 0 ]
