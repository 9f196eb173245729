# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The sandbox itself: it works wherever the trees lie, no case can change what a later
# one runs, what it is made of is keyed by content, and one sandbox cannot starve the
# machine.
. "$HH_SOURCE/tests/lib/testlib.sh"
probe=$1

# The source and build trees seen at another place, through binds in a mount namespace
# of the test's own, with the build's simdev.env telling that place: a checkout deep
# below /tmp, in a 0700 mktemp folder, with a blank in its path.
mkdir -p "$TESTDIR/a b/c"
place=$(mktemp -d "$TESTDIR/a b/c/XXXXXX")
chmod 0700 "$TESTDIR/a b" "$place"
mkdir "$place/src" "$place/build"
env=$(cat "$HH_BUILD/simdev.env")
env=${env//"$HH_BUILD"/"$place/build"}
printf '%s\n' "${env//"$HH_SOURCE"/"$place/src"}" > "$TESTDIR/place.env"
there() {
  unshare --mount --propagation private bash -c 'mount --bind "$1" "$3/src" && mount --bind "$2" "$3/build" &&
    mount --bind "$4" "$3/build/simdev.env" && shift 4 && exec "$@"' - \
    "$HH_SOURCE" "$HH_BUILD" "$place" "$TESTDIR/place.env" \
    "$place/src/simdev/simdev" -b "$place/build" -s "$STATE" "$@"
}
NOBODY='setpriv --reuid=nobody --regid=nogroup --clear-groups'
# The device's C library and the build's programs lie below that place: a process that
# is not root reaches them (the emulator loads the one, the program is the other).
testing "from a deep 0700 folder with a blank: a process not root runs the build's program" \
  "there sh '$NOBODY dev \"${probe/#"$HH_BUILD"/"$place/build"}\" syslog' && journal | grep -c 'simdev_probe: probe message'" \
  "1\n"

# A case, root with every capability, tries to make the build its own: remount each
# read-only bind writable (the build tree with its prepared root, the source tree, the
# host's /usr, a deliverable, a tool of the sandbox), unmount it, write through it.
deliv=/${SIMDEV_FILES%%=*}
mark=injected.${TESTDIR##*.}
trap 'rm -f "$HH_BUILD/simdev/root/$mark" "$HH_SOURCE/simdev/$mark"; rm -rf "$TESTDIR"' EXIT
testing "a case cannot remount, unmount or write through a read-only bind" \
  "sim sh 'for p in \"$HH_BUILD\" \"$HH_SOURCE\" /run/host/usr \"$deliv\" /sim/bin/simwait; do
      /run/host/usr/bin/mount -o remount,bind,rw \"\$p\" 2>/dev/null && echo \"remounted \$p\"
      /run/host/usr/bin/umount \"\$p\" 2>/dev/null && echo \"unmounted \$p\"
    done
    for f in \"$HH_BUILD/simdev/root/$mark\" \"$HH_SOURCE/simdev/$mark\" /run/host/usr/$mark \"$deliv\"; do
      (: >> \"\$f\") 2>/dev/null && echo \"wrote \$f\"
    done
    echo done'; ls \"$HH_BUILD/simdev/root/$mark\" \"$HH_SOURCE/simdev/$mark\" 2>/dev/null" \
  "done\n"

# Each sandbox has a network namespace of its own, --net or not.
testing "a sandbox has a network namespace of its own" \
  "sim sh 'readlink /proc/self/ns/net' | grep -cvxF '$(readlink /proc/self/ns/net)'" "1\n"

# A fork storm stops at the sandbox's bound, where the machine has a pids cgroup.
STORM='my @kids; while (@kids < 60) { my $p = fork; last unless defined $p;
  if (!$p) { sleep 600; exit 0 } push @kids, $p } print scalar(@kids), " $!\n"; kill 9, @kids; waitpid($_, 0) for @kids'
if [ -d /sys/fs/cgroup/pids ] || grep -qw pids /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
  out=$(sim --procs 20 -e "STORM=$STORM" sh 'perl -e "$STORM"')
  bounded() { [ "${out%% *}" -lt 20 ] && [ "${out#* }" = "Resource temporarily unavailable" ]; }
  check "a fork storm stops at the bound of 20 processes ($out)" bounded
  testing "without --procs the bound is far above 60" "sim -e 'STORM=$STORM' sh 'perl -e \"\$STORM\"' | cut -d' ' -f1" "60\n"
else
  echo "SKIP: the process bound (no pids cgroup on this machine)"
fi

# What the prepared root is made of is keyed by content. A copy of simdev and a build
# folder of its own (its own prepared root), so that no other test sees the edits.
mkdir -p "$TESTDIR/own/build"
cp -a "$HH_SOURCE/simdev" "$TESTDIR/own/"
{ cat "$HH_BUILD/simdev.env"; echo "SIMDEV_SOURCE='$TESTDIR/own'"; echo "SIMDEV_BUILD='$TESTDIR/own/build'"; } \
  > "$TESTDIR/own/build/simdev.env"
own() { "$TESTDIR/own/simdev/simdev" -b "$TESTDIR/own/build" "$@"; }
ran() { own -s "$1" sh ': > /sim/journal; /etc/hotplug/linkup.sh' && journal_records "$1/journal"; }
recorder=$TESTDIR/own/simdev/standins/recorder
# edit WORD: the recorder records WORD last.
edit() { sed -i "s|^exit 0|/sim/bin/simrec $1\n&|" "$recorder"; }
RUN='run /etc/hotplug/linkup.sh []\n'
END='end /etc/hotplug/linkup.sh\n'
ran "$TESTDIR/kept" > /dev/null
own -s "$TESTDIR/kept" sh 'echo x > /mnt/sd/kept'
testing "a kept state keeps what a case wrote while its root is unchanged" \
  "own -s '$TESTDIR/kept' sh 'cat /mnt/sd/kept'" "x\n"
# An edit that keeps an older time than the prepared root's, as cp -p leaves it.
edit first
touch -d '2001-01-01' "$recorder"
testing "an edit older than the prepared root is picked up" "ran '$TESTDIR/fresh'" "$RUN${END}first\n"
edit second
testing "a kept state's copy follows a changed root" "ran '$TESTDIR/kept'" "$RUN${END}first\nsecond\n"

# The log catcher binds a socket path longer than an address holds, and refuses, with
# a clear error, one whose name alone is too long.
long=$TESTDIR/$(printf 'l%.0s' {1..100})
testing "a state whose log socket's path is too long for an address still logs" \
  "STATE='$long' sim run '$probe' syslog && grep -c 'simdev_probe: probe message' '$long/journal'" "1\n"
testing "the log catcher refuses a socket name too long to bind" \
  "timeout 10 '$SIMDEV_TOOLS/simlogd' '$TESTDIR/$(printf 'n%.0s' {1..120})' '$TESTDIR/j' 2>&1 < /dev/null | sed 's/(.*//'; echo \${PIPESTATUS[0]}" \
  "simlogd: socket path too long to bind \n1\n"

testing "dev names the program it cannot find" "sim sh 'dev nosuch arg 2>&1; echo \$?'" \
  "dev: nosuch: not found\n127\n"
finish
