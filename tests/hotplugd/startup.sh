# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The daemon's start-up files (integration/init/): each names the daemon where this
# build installs it, and the systemd unit passes systemd-analyze verify in a root that
# holds the daemon there (and fails in one without it: the check can fail). The start
# script's behaviour is tested where it runs, in the booted device (vmdev_booted_listener).
. "$HH_SOURCE/tests/lib/testlib.sh"
init=$HH_SOURCE/integration/init
root=$TESTDIR/root
env DESTDIR="$root" cmake --install "$HH_BUILD" --prefix /usr --component Runtime > /dev/null
daemon=$(cd "$root" && find . -name hotplugd -type f | cut -c2-)
testing "the build installs one hotplugd" "echo $daemon" "$(dirname "$daemon")/hotplugd\n"
testing "the start script, the unit and the inittab line name it" \
  "sed -n 's/^DAEMON=//p' \"\$init/hotplugd\"; sed -n 's/^ExecStart=\\([^ ]*\\).*/\\1/p' \"\$init/hotplugd.service\"
   sed -n 's/^::respawn:\\([^ ]*\\).*/\\1/p' \"\$init/inittab\"" "$daemon\n$daemon\n$daemon\n"

command -v systemd-analyze > /dev/null || { fail "systemd-analyze missing (scripts/setup.sh installs systemd)"; finish; exit 1; }
mkdir -p "$root/etc/systemd/system"
cp "$init/hotplugd.service" "$root/etc/systemd/system/"
testing "the unit passes systemd-analyze verify, nothing said" \
  "systemd-analyze --root=\"\$root\" verify hotplugd.service 2>&1; echo status \$?" "status 0\n"
rm "$root$daemon"
testing "without the daemon it fails, naming it" \
  "systemd-analyze --root=\"\$root\" verify hotplugd.service 2>&1; echo status \$?" \
  "hotplugd.service: Command $daemon is not executable: No such file or directory\nstatus 1\n"
finish
