# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The agent in the simulated device: dispatch, exit status, log lines, and what each
# handler starts. Every event runs under simreap, which collects the agent's status and
# the statuses of the children it leaves behind.
. "$HH_SOURCE/tests/lib/testlib.sh"
# The functions the device's shell runs (agent, with_application, with_bystander, launch).
INSIDE=$HH_SOURCE/tests/hotplug/in_device.sh
LAUNCH=$1
# A sanitized build checks for leaks without it: the checker's helper, started as a
# process of its own, would be reaped as one more child left behind.
sim() {
  "$SIMDEV" -b "$HH_BUILD" -s "$STATE" --no-leak-check -e "REAP=$SIMDEV_TOOLS/simreap" \
    -e "LAUNCH=$LAUNCH" "$@"
}

# The kill program's complaint about the pipeline's own grep, which has ended by then.
KILL_GREP_GONE='^/run/host/usr/bin/kill: \([0-9]+\): No such process$'

# event SETUP ACTION ARGS [SIM OPTIONS...]: runs "hotplug ARGS" (shell words) after the
# shell text SETUP, with ACTION set to the given value ("unset" leaves it out), on a
# fresh journal. The agent writes nothing on standard error: whatever arrives there but
# KILL_GREP_GONE is printed after the statuses as "stderr: LINE".
event() {
  local setup=$1 action=$2 args=$3
  shift 3
  [ -d "$STATE" ] || mkdir -p "$STATE"
  : > "$STATE/journal"
  sim "$@" sh ". '$INSIDE'; $setup agent '$action' $args" 2> "$TESTDIR/stderr"
  grep -Ev "$KILL_GREP_GONE" "$TESTDIR/stderr" | sed 's/^/stderr: /'
}

# What the journal shows: the log lines in the order they were sent (without their
# time), then in their own order the stand-ins started and ended, kill(2) and sync(2)
# calls, refused forks and shells. The two streams are timed by different processes,
# so only the order within each counts. The kill program's list of process ids varies
# with the pipeline's own processes.
seen() {
  journal | sed -n 's/^log <\([0-9]*\)>[A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]\{8\} /log <\1> /p'
  journal | sed -n -e 's/^run kill .*/run kill [...]/' -e '/^run /p' -e '/^end /p' -e '/^kill /p' \
    -e '/^sync$/p' -e '/^fork /p' -e '/^system /p'
}

# The status table and the prefix rule. Columns: name | ACTION | arguments | the agent's
# status and its children's, then what the journal shows. The events themselves, as the
# kernel raises them, are the shared table's, further down.
CALL_ADD='log <14> hotplug: gadget_add++++++++++++++call\\n'
CALL_REMOVE='log <14> hotplug: gadget_remove++++++++++++++call\\n'
FLUSH='run /usr/bin/sync [] ACTION=remove\nend /usr/bin/sync\nrun /usr/velmo/blkdrain [/dev/ubiblock0] ACTION=remove\nend /usr/velmo/blkdrain\n'
while IFS='|' read -r name action args want; do
  testing "$name" 'event "" "$action" "$args" && seen' "$want"
done < <(sed 's/ *| */|/g' <<TABLE
no argument                         |add      |                 |agent exit 1\nlog <14> hotplug: .....error.........\n
two arguments, no handler runs      |add      |gadget add       |agent exit 1\nlog <14> hotplug: .....error.........\n
unknown subsystem                   |add      |usb              |agent exit 1\n
subsystem longer than its label     |add      |gadgets          |agent exit 1\n
power_off and one more character    |remove   |power_off_       |agent exit 1\n
subsystem compared case-sensitively |add      |Gadget           |agent exit 1\n
empty argument selects gadget       |add      |''               |agent exit 1\norphan exit 0\n$CALL_ADD\nrun /etc/hotplug/linkup.sh [] ACTION=add\nend /etc/hotplug/linkup.sh\n
pow selects power_off               |remove   |pow              |agent exit 1\norphan exit 1\n$FLUSH
first five letters select power_off |remove   |power            |agent exit 1\norphan exit 1\n$FLUSH
gadget without ACTION               |unset    |gadget           |agent exit 1\n
power_off without ACTION            |unset    |power_off        |agent exit 1\n
gadget, ACTION of another table     |change   |gadget           |agent exit 1\n
power_off, ACTION of another table  |add      |power_off        |agent exit 1\n
gadget, remove and one more         |removed  |gadget           |agent exit 1\n
power_off, remove and one more      |removex  |power_off        |agent exit 1\n
power_off, ACTION in capitals       |CHANGE   |power_off        |agent exit 1\n
gadget, empty ACTION selects add    |         |gadget           |agent exit 1\norphan exit 0\n$CALL_ADD\nrun /etc/hotplug/linkup.sh [] ACTION=\nend /etc/hotplug/linkup.sh\n
gadget, a leading part of add       |a        |gadget           |agent exit 1\norphan exit 0\n$CALL_ADD\nrun /etc/hotplug/linkup.sh [] ACTION=a\nend /etc/hotplug/linkup.sh\n
TABLE
)

testing "attach script inherits the event's variables" \
  'event "export DEVPATH=/devices/gadget;" add gadget -c "env DEVPATH" >/dev/null && journal | grep "^run "' \
  "run /etc/hotplug/linkup.sh [] ACTION=add DEVPATH=/devices/gadget\n"

# The agent's events, the table every harness reads (events.sh), each run as the
# kernel would run it. Every stand-in records its end only once no other process of the
# device runs ("end_delay idle"): whoever started it and went on without waiting for it
# has then done its next step, and the journal shows it before that end. Before an
# event whose agent ends the USB application, the application runs; before the
# broadcast, a bystander that has taken SIGQUIT over does (in_device.sh).
. "$HH_SOURCE/tests/hotplug/events.sh"

# started ACTION STARTS: the records the sandbox's stand-ins leave for what a row starts.
started() {
  local action=$1 prog args
  while read -r prog args; do
    case "$prog $args" in
      "kill -1 SIGQUIT") echo "kill -1 3" ;;
      "kill -9 tethermode.vxe") printf 'run kill [...]\nend kill\n' ;;
      "sync ") printf 'run /usr/bin/sync [] ACTION=%s\nend /usr/bin/sync\n' "$action" ;;
      *) printf 'run %s [%s] ACTION=%s\nend %s\n' "$prog" "$args" "$action" "$prog" ;;
    esac
  done < <(event_starts "$2")
}

# sandbox_event ROW [ACTION]: runs the row's event (with another ACTION, when given, that
# must select the same handler) and checks it.
sandbox_event() {
  local name subsystem action raise devpath status child starts logs
  IFS='|' read -r name subsystem action raise devpath status child starts logs <<< "$1"
  [ $# -gt 1 ] && { action=$2; name="$name (ACTION '$2')"; }
  local how=agent app=no broadcast=no
  case ";$starts;" in *";kill -9 tethermode.vxe;"*) app=yes how=with_application ;; esac
  case ";$starts;" in *";kill -1 SIGQUIT;"*) broadcast=yes how=with_bystander ;; esac
  : > "$STATE/journal"
  local out
  out=$(sim -c 'end_delay idle' sh ". '$INSIDE'; $how '$action' $subsystem" 2> "$TESTDIR/stderr")
  # With the application killed, the pipeline's own processes end here too, in no set
  # order: only the agent's status, then the application's, are compared.
  local want="agent exit $status" allowed=$KILL_GREP_GONE
  if [ $app = yes ]; then
    local pid=${out%%$'\n'*}
    out=${out#*$'\n'}
    want+=$'\napplication 137'
    check "$name: the pipeline named the application" grep -Eq "^run kill \[-9( [0-9]+)* $pid( |\])" <(journal)
  elif [ "$child" != - ]; then
    want+=$'\n'"orphan exit $child"
  fi
  # The broadcast may reach the agent's first process while it still runs: it then
  # ends by the signal, and under the emulator that death is reported on standard error.
  if [ $broadcast = yes ] && [ "$out" = "${want/agent exit $status/agent signal 3}" ]; then
    want=$out
    [ -n "$EMU" ] && allowed="$allowed|^qemu: uncaught target signal 3 \(Quit\)( - core dumped)?\$"
  fi
  testing "$name: statuses" 'echo "$out"' "$want\n"
  local logged="" line
  local -a lines
  IFS=';' read -ra lines <<< "$logs"
  for line in "${lines[@]+"${lines[@]}"}"; do logged+="log <14> hotplug: ${line//\\/\\\\}\n"; done
  local runs
  runs=$(started "$action" "$starts")
  [ -n "$runs" ] && runs+='\n'
  testing "$name: what it logged and started, in order" seen "$logged$runs"
  [ $broadcast = yes ] &&
    check "$name: the bystander got one SIGQUIT" [ "$(journal | grep -c '^bystander [0-9]* SIGQUIT$')" = 1 ]
  testing "$name: nothing on standard error (but what the outcome explains)" \
    'grep -Ev "$allowed" "$TESTDIR/stderr"' ""
}

while IFS= read -r row; do sandbox_event "$row"; done < <(event_rows)
# The prefix rule, with the handlers' whole work: "rem" selects "remove", an empty
# ACTION selects "change".
sandbox_event "$(event_row 'cable pulled')" rem
sandbox_event "$(event_row 'power key')" ""

# No shell for the flush (no process can be made): sync(2) in its place, statuses as
# they were. The broadcast's case runs as above, under a shell that outlives it.
testing "power_off remove, no shell: sync(2) for each step" 'event "" remove power_off -c "system fail" && seen' \
  "agent exit 1\norphan exit 1\nsystem refused\nsync\nsystem refused\nsync\n"
: > "$STATE/journal"
sim -c 'system fail' sh ". '$INSIDE'; ACTION=change dev /sbin/hotplug power_off" >/dev/null 2>&1
testing "power_off change, no shell: the broadcast, then sync(2) for each step" "seen" \
  "kill -1 3\nsystem refused\nsync\nsystem refused\nsync\n"
# A flush program that is missing (the shell's 127): sync(2) after the shell's attempt.
STATE=$TESTDIR/noflush
sim sh 'rm /usr/velmo/blkdrain'
testing "power_off remove, flush program missing: sync(2)" 'event "" remove power_off | grep -v "^stderr: .*blkdrain" && seen' \
  "agent exit 1\norphan exit 1\nrun /usr/bin/sync [] ACTION=remove\nend /usr/bin/sync\nsync\n"
STATE=$TESTDIR/state

# A script that cannot be started: the child logs and ends with 0, the agent's status
# stands. A state directory of its own, since the root tree outlives a run.
STATE=$TESTDIR/noscripts
sim sh 'rm /etc/hotplug/linkup.sh; chmod a-x /etc/hotplug/linkdown.sh'
testing "missing attach script" 'event "" add gadget && seen' \
  "agent exit 1\norphan exit 0\n$CALL_ADD\nlog <14> hotplug: .....error debug..........\n"
testing "detach script not executable" 'event "" remove gadget | head -1 && seen' \
  "agent exit 0\n$CALL_REMOVE\nlog <14> hotplug: .....error debug..........\nrun kill [...]\nend kill\n"
STATE=$TESTDIR/state

# A refused fork: the handlers' results stand; no child, nothing started. The power
# events then flush with sync(2) themselves.
while IFS='|' read -r name action args want; do
  testing "fork refused: $name" 'event "" "$action" "$args" -c "fork fail" && seen' "$want"
done < <(sed 's/ *| */|/g' <<TABLE
gadget add        |add     |gadget     |agent exit 1\n$CALL_ADD\nlog <14> hotplug: fork failed.\nfork refused\n
gadget remove     |remove  |gadget     |agent exit 0\n$CALL_REMOVE\nlog <14> hotplug: fork failed.\nfork refused\n
power_off change  |change  |power_off  |agent exit 1\nlog <14> hotplug: fork failed.\nfork refused\nsync\n
power_off remove  |remove  |power_off  |agent exit 1\nlog <14> hotplug: fork failed.\nfork refused\nsync\n
TABLE
)

# The launchers, through a driver that calls them as a handler would. modprobe is made
# a recording stand-in for the test; the case without it comes last, as the root tree
# keeps what a run changed.
STATE=$TESTDIR/launch
# launched SETUP SCENARIO ARGS: the driver with ARGS (shell words) after the shell text
# SETUP, on a fresh journal; what the journal shows.
launched() {
  [ -d "$STATE" ] || mkdir -p "$STATE"
  : > "$STATE/journal"
  sim -c "$2" sh ". '$INSIDE'; $1 launch $3" 2>/dev/null && seen
}
sim sh 'rm -f /sbin/modprobe && cp /etc/hotplug/linkup.sh /sbin/modprobe'
while IFS='|' read -r name setup scenario args want; do
  testing "launcher: $name" 'launched "$setup" "$scenario" "$args"' "$want"
done < <(sed 's/ *| */|/g' <<TABLE
load_module            |                      |            |modprobe g_ether   |0\nagent exit 0\norphan exit 0\nlog <14> hotplug_launch: .....load module..........\nrun /sbin/modprobe [g_ether]\nend /sbin/modprobe\n
load_module, no fork   |                      |fork fail   |modprobe g_ether   |0\nagent exit 0\nlog <14> hotplug_launch: .....load module..........\nfork refused\n
mount_run              |                      |            |mount /dev/mmcblk0p1 /mnt/sd|0\nagent exit 0\norphan exit 0\nrun mount [-t vfat -o codepage=949,iocharset=cp949 /dev/mmcblk0p1 /mnt/sd]\n
mount_run, no fork     |                      |fork fail   |mount /dev/mmcblk0p1 /mnt/sd|0\nagent exit 0\nfork refused\n
umount_run             |mount -t tmpfs x /mnt/sd;|         |umount /mnt/sd     |0\nagent exit 0\norphan exit 0\nrun mount [-t tmpfs x /mnt/sd]\nrun umount [-f /mnt/sd]\n
load_module, no program|mv /sbin/modprobe /sbin/modprobe.off;|    |modprobe g_ether   |0\nagent exit 0\norphan exit 0\nlog <14> hotplug_launch: .....load module..........\n
TABLE
)

finish
