# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The agent in the simulated device: dispatch, exit status, log lines, and what each
# handler starts. Every event runs under simreap, which collects the agent's status and
# the statuses of the children it leaves behind.
. "$HH_SOURCE/tests/lib/testlib.sh"
LOG_PROGRAM=hotplug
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

# The agent's events, the table every harness reads (events.sh), and its log lines.
. "$HH_SOURCE/tests/hotplug/events.sh"
# log_expected TEXT: the journal's record of the agent's log line TEXT (as the log shows
# it), as testing's EXPECTED takes it (printf %b: its backslashes doubled), in REPLY.
log_expected() { REPLY="log <14> hotplug: ${1//\\/\\\\}\n"; }
# row_logged NAME: the records of the row NAME's log lines, in REPLY.
row_logged() {
  local "${EVENT_FIELDS[@]}" line out=""
  local -a LOG_LINES
  event_read "${EVENT_ROW[$1]}"
  event_logs "$logs"
  for line in "${LOG_LINES[@]+"${LOG_LINES[@]}"}"; do log_expected "$line"; out+=$REPLY; done
  REPLY=$out
}
row_logged 'cable plugged'; CALL_ADD=$REPLY
row_logged 'cable pulled'; CALL_REMOVE=$REPLY
log_expected "$LOG_USAGE"; USAGE=$REPLY
log_expected "$LOG_NO_SCRIPT"; NO_SCRIPT=$REPLY
log_expected "$LOG_FORK"; FORK=$REPLY

# The handler tables as the agent's sources hold them (hotplug/*.cpp): TABLE[NAME] its
# labels in order; "main" is the subsystems' table, each other one is named after its
# subsystem. The cases that hang on what a table holds or lacks are made from them, so
# that a new action or subsystem moves those cases, never breaks one.
declare -A TABLE
while read -r t labels; do TABLE[$t]=$labels; done < <(awk '
  /subsystem_entry [a-z_]+_subsystem\[\] = \{/ { t = $0; sub(/.*subsystem_entry /, "", t); sub(/_subsystem\[.*/, "", t); l = t; next }
  t != "" && /\{"[^"]*",/ { s = $0; sub(/^[^"]*"/, "", s); sub(/".*/, "", s); l = l " " s; next }
  t != "" && /^\};/ { print l; t = "" }' "$HH_SOURCE"/hotplug/*.cpp)
# selects TABLE WORD: the label the prefix rule takes for WORD (the first that begins
# with WORD), in REPLY; empty when it takes none.
selects() { local l; REPLY=""; for l in ${TABLE[$1]-}; do [[ $l == "$2"* ]] && { REPLY=$l; return 0; }; done; }
# leading TABLE LABEL N: the shortest leading part of LABEL, N characters or more, that
# selects LABEL, in REPLY.
leading() {
  local n
  for ((n = $3; n < ${#2}; n++)); do selects "$1" "${2:0:n}"; [ "$REPLY" = "$2" ] && { REPLY=${2:0:n}; return 0; }; done
  REPLY=$2
}
# has_row SUBSYSTEM ACTION: passes when an event's row has them.
has_row() {
  local "${EVENT_FIELDS[@]}" row
  while IFS= read -r row; do event_read "$row"; [ "$subsystem|$action" = "$1|$2" ] && return 0; done < <(event_rows)
  return 1
}
check "the handler tables: the main one, and one for each of its subsystems" \
  [ "$(printf '%s\n' "${!TABLE[@]}" | sort | tr '\n' ' ')" = "$(printf '%s\n' main ${TABLE[main]-} | sort | tr '\n' ' ')" ]
for t in ${TABLE[main]-}; do
  for l in ${TABLE[$t]-}; do check "the $t table's action $l: its event has a row (events.sh)" has_row "$t" "$l"; done
done

# The status table and the prefix rule. Columns: name | ACTION | arguments | the agent's
# status and its children's, then what the journal shows. The events themselves, as the
# kernel raises them, are the shared table's, further down.
FLUSH='run /usr/bin/sync [] ACTION=remove\nend /usr/bin/sync\nrun /usr/velmo/blkdrain [/dev/ubiblock0] ACTION=remove\nend /usr/velmo/blkdrain\n'
leading main power_off 3; POW=$REPLY
leading main power_off 5; POWER=$REPLY
leading gadget add 1; A=$REPLY
while IFS='|' read -r name action args want; do
  testing "$name" 'event "" "$action" "$args" && seen' "$want"
done < <(sed 's/ *| */|/g' <<TABLE
no argument                         |add      |                 |agent exit 1\n${USAGE}
two arguments, no handler runs      |add      |gadget add       |agent exit 1\n${USAGE}
empty argument selects gadget       |add      |''               |agent exit 1\norphan exit 0\n${CALL_ADD}run /etc/hotplug/linkup.sh [] ACTION=add\nend /etc/hotplug/linkup.sh\n
$POW selects power_off              |remove   |$POW             |agent exit 1\norphan exit 1\n$FLUSH
$POWER selects power_off            |remove   |$POWER           |agent exit 1\norphan exit 1\n$FLUSH
gadget without ACTION               |unset    |gadget           |agent exit 1\n
power_off without ACTION            |unset    |power_off        |agent exit 1\n
gadget, empty ACTION selects add    |         |gadget           |agent exit 1\norphan exit 0\n${CALL_ADD}run /etc/hotplug/linkup.sh [] ACTION=\nend /etc/hotplug/linkup.sh\n
gadget, a leading part of add ($A)  |$A       |gadget           |agent exit 1\norphan exit 0\n${CALL_ADD}run /etc/hotplug/linkup.sh [] ACTION=$A\nend /etc/hotplug/linkup.sh\n
TABLE
)
# What the tables lack, each refused with status 1 and nothing done: a subsystem of the
# kernel's other events, the first subsystem with one more character and capitalised,
# the last with one more; for each handler table, each ACTION of another table that it
# lacks, its last ACTION with one more character, its first in capitals.
lacking_rows() {
  local "${EVENT_FIELDS[@]}" row t o l m
  while IFS= read -r row; do
    event_read "$row"
    selects main "$subsystem"
    [ -z "$REPLY" ] && { echo "unknown subsystem ($subsystem)|add|$subsystem"; break; }
  done < <(event_rows)
  set -- ${TABLE[main]}
  m=${!#}
  selects main "${1}s"; [ -z "$REPLY" ] && echo "subsystem longer than its label (${1}s)|add|${1}s"
  selects main "${m}_"; [ -z "$REPLY" ] && echo "$m and one more character|remove|${m}_"
  selects main "${1^}"; [ -z "$REPLY" ] && echo "subsystem compared case-sensitively (${1^})|add|${1^}"
  for t in ${TABLE[main]}; do
    [ -n "${TABLE[$t]-}" ] || continue  # the check above fails
    for o in ${TABLE[main]}; do
      [ "$o" = "$t" ] && continue
      for l in ${TABLE[$o]-}; do
        selects "$t" "$l"; [ -z "$REPLY" ] && echo "$t, ACTION of another table ($l)|$l|$t"
      done
    done
    set -- ${TABLE[$t]}
    l=${!#}
    selects "$t" "${l}x"; [ -z "$REPLY" ] && echo "$t, $l and one more|${l}x|$t"
    selects "$t" "${1^^}"; [ -z "$REPLY" ] && echo "$t, ACTION in capitals|${1^^}|$t"
  done
}
while IFS='|' read -r name action args; do
  testing "$name" 'event "" "$action" "$args" && seen' "agent exit 1\n"
done < <(lacking_rows)

testing "attach script inherits the event's variables" \
  'event "export DEVPATH=/devices/gadget;" add gadget -c "env DEVPATH" >/dev/null && journal | grep "^run "' \
  "run /etc/hotplug/linkup.sh [] ACTION=add DEVPATH=/devices/gadget\n"

# The agent's events, the table every harness reads (events.sh), each run as the
# kernel would run it. Every stand-in records its end only once no other process of the
# device runs ("end_delay idle"): whoever started it and went on without waiting for it
# has then done its next step, and the journal shows it before that end. Before an
# event whose agent ends the USB application, the application runs; before the
# broadcast, a bystander that has taken SIGQUIT over does (in_device.sh).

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
  local "${EVENT_FIELDS[@]}"
  event_read "$1"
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
  local -a LOG_LINES
  event_logs "$logs"
  for line in "${LOG_LINES[@]+"${LOG_LINES[@]}"}"; do log_expected "$line"; logged+=$REPLY; done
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
leading gadget remove 3
sandbox_event "$(event_row 'cable pulled')" "$REPLY"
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
  "agent exit 1\norphan exit 0\n${CALL_ADD}${NO_SCRIPT}"
testing "detach script not executable" 'event "" remove gadget | head -1 && seen' \
  "agent exit 0\n${CALL_REMOVE}${NO_SCRIPT}run kill [...]\nend kill\n"
STATE=$TESTDIR/state

# A refused fork: the handlers' results stand; no child, nothing started. The power
# events then flush with sync(2) themselves.
while IFS='|' read -r name action args want; do
  testing "fork refused: $name" 'event "" "$action" "$args" -c "fork fail" && seen' "$want"
done < <(sed 's/ *| */|/g' <<TABLE
gadget add        |add     |gadget     |agent exit 1\n${CALL_ADD}${FORK}fork refused\n
gadget remove     |remove  |gadget     |agent exit 0\n${CALL_REMOVE}${FORK}fork refused\n
power_off change  |change  |power_off  |agent exit 1\n${FORK}fork refused\nsync\n
power_off remove  |remove  |power_off  |agent exit 1\n${FORK}fork refused\nsync\n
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
