# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The uevent listener in the simulated device, with a network namespace of its own (a
# uevent socket of its own). The kernel's events are ones the test has the kernel
# broadcast in that namespace (uevsend.py kernel: from port 0, with root's credentials
# and a SEQNUM, as any process with CAP_SYS_ADMIN over the namespace may ask); forged
# ones come from a root process of the sandbox. In the agent's place stands simagent,
# which journals how it was started; the daemon runs natively or under the emulator,
# as built. Each case starts the daemon, waits for its "listening" line, and ends it
# with SIGTERM: "hotplugd exit 0".
. "$HH_SOURCE/tests/lib/testlib.sh"
AGENT=$SIMDEV_TOOLS/simagent
sim() {
  "$SIMDEV" -b "$HH_BUILD" -s "$STATE" --net -e "AGENT=$AGENT" \
    -e "SEND=$HH_SOURCE/tests/hotplugd/uevsend.py" "$@"
}

# What every case's script inside starts with.
IN=$(cat <<'EOF'
U() { python3 "$SEND" "$@"; }
# start [OPTION...]: the daemon in the background, $d; back once it listens. It starts
# with SIGUSR1 blocked, SIGPIPE and SIGXFSZ ignored (python's), SIGINT and SIGQUIT
# ignored (a background job's), SIGHUP ignored, umask 077, in /tmp, with descriptor 7
# open: none of it may reach the agent.
# WRAP, when set, is a command to start it through.
start() {
  (trap '' HUP; umask 077; cd /tmp; exec 7< /etc/passwd
   exec ${WRAP-} python3 -c 'import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1}); os.execvp(sys.argv[1], sys.argv[1:])' \
     dev /sbin/hotplugd -a "$AGENT" "$@") &
  d=$!
  simwait "hotplugd\[$d\]: listening"
}
stop() { kill -TERM $d; wait $d; echo "hotplugd exit $?"; }
# msg SUBSYSTEM [VARIABLE...]: an event of SUBSYSTEM for /devices/hh, in the kernel's
# format before the kernel adds its SEQNUM.
msg() {
  m="add@/devices/hh\0ACTION=add\0DEVPATH=/devices/hh\0SUBSYSTEM=$1\0"
  shift
  for v; do m="$m$v\0"; done
  printf '%s' "$m"
}
ev() { U kernel "$(msg "$@")" > /dev/null; }
uptime_() { read -r t _ < /sim/proc/uptime; t=${t%.*}; }
# await N PATTERN: until N lines of the journal match (60 s at most).
await() {
  uptime_; end=$((t + 60))
  until [ "$(grep -Ec -e "$2" /sim/journal)" -ge "$1" ]; do
    uptime_
    [ "$t" -lt "$end" ] || { echo "await: fewer than $1 lines matching '$2'"; return 1; }
    sleep 0.05
  done
}
# The daemon's children, as "PID:STATE".
children() {
  for p in /sim/proc/[0-9]*; do
    s=$(sed 's/.*) //' "$p/stat" 2>/dev/null) || continue
    set -- $s
    [ "$2" = "$d" ] && printf '%s:%s ' "${p#/sim/proc/}" "$1"
  done
}
EOF
)

# run SCRIPT [SIM OPTION...]: SCRIPT in the sandbox on a fresh journal.
run() {
  local script=$1
  shift
  mkdir -p "$STATE" && : > "$STATE/journal"
  sim "$@" sh "$IN
$script"
}
# The daemon's log lines, without time and process id; the agent's path reads AGENT.
logs() {
  journal | sed -n 's/^log <\([0-9]*\)>[A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]\{8\} hotplugd\[[0-9]*\]: /log <\1> /p' |
    while IFS= read -r l; do printf '%s\n' "${l//"$AGENT"/AGENT}"; done
}
# The agents started for /devices/hh, without process ids and SEQNUM values.
agents() {
  local esc=${AGENT// /\\x20}
  journal | grep '^agent .*DEVPATH=/devices/hh' |
    sed -e 's/^agent [0-9]* parent=[0-9]* /agent /' -e 's/SEQNUM=[0-9]*/SEQNUM=N/' |
    while IFS= read -r l; do printf '%s\n' "${l//"$esc"/AGENT}"; done
}
# Only the subsystem each agent was started for, sorted: agents run side by side.
subsystems() { agents | sed 's/^agent argv=\[AGENT \([^]]*\)\].*/\1/' | sort | tr '\n' ' '; }

LISTENING='log <30> listening: agent AGENT, subsystems all, receive buffer 2097152 bytes\n'
CLEAN='fds=none blocked=none ignored=none caught=none session=own cwd=/ umask=0022'
KPATH='HOME=/ PATH=/sbin:/bin:/usr/sbin:/usr/bin'

# The agent gets what the kernel's helper gives: one argument, the subsystem; the
# event's variables in the kernel's order (SEQNUM last, as the kernel adds it), then
# HOME and PATH; no descriptor; no blocked, ignored or caught signal; a session of its
# own; "/" and umask 022. Its parent is the daemon.
testing "the agent starts as the kernel's helper would start it" 'run "$(cat <<EOF
start
ev gadget "EXTRA=a b" "X=y=z"
await 1 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
grep -Eq " agent [0-9]+ parent=\$d " /sim/journal && echo "its parent is the daemon"
stop
EOF
)" && logs && agents' \
  "its parent is the daemon\nhotplugd exit 0\n${LISTENING}agent argv=[AGENT gadget] env=[ACTION=add DEVPATH=/devices/hh SUBSYSTEM=gadget EXTRA=a\\\\x20b X=y=z SEQNUM=N $KPATH] $CLEAN\n"

# A root process may send to the group and to the daemon's own port, but its messages
# carry its own port: refused, logged with that port, nothing started. The kernel
# refuses such sends to a process without CAP_NET_ADMIN, root or not. After them one
# event of the kernel's, which runs: the forged ones came before it.
testing "forged messages start nothing and are logged with their port" 'run "$(cat <<EOF
start
for how in group "port \$(U listeners | cut -d" " -f1)"; do
  out=\$(U \$how "\$(msg gadget)")
  echo "\$out" | sed "s/[0-9]*\$/P/"
  simwait "hotplugd\[\$d\]: refused a message not from the kernel: port \${out##* }, uid 0, pid [0-9]+\$" &&
    echo "refused: its port"
done
U group "libudev\0\0\0\0\0\0\0\0" | sed "s/[0-9]*\$/P/"
setpriv --reuid=nobody --regid=nogroup --clear-groups python3 - group "\$(msg gadget)" < "\$SEND"
setpriv --bounding-set=-net_admin python3 - group "\$(msg gadget)" < "\$SEND"
setpriv --bounding-set=-net_admin python3 - port 1 "\$(msg gadget)" < "\$SEND"
ev gadget LAST=1
await 1 "^[0-9.]+ agent .*LAST=1"
stop
EOF
)" && logs | sed "s/port [0-9]*, uid 0, pid [0-9]*/port P, uid 0, pid Q/" && agents' \
  "sent 1 from port P\nrefused: its port\nsent 1 from port P\nrefused: its port\nsent 1 from port P
error: Operation not permitted\nerror: Operation not permitted\nerror: Operation not permitted\nhotplugd exit 0
$LISTENING$(printf 'log <28> refused a message not from the kernel: port P, uid 0, pid Q\\n%.0s' 1 2 3)agent argv=[AGENT gadget] env=[ACTION=add DEVPATH=/devices/hh SUBSYSTEM=gadget LAST=1 SEQNUM=N $KPATH] $CLEAN\n"

# Malformed messages, each as the kernel sends it. It adds "SEQNUM=N" to what it is
# given, so every message it sends has its strings ended, and takes none much past
# 2 KiB: the reader's own test has the unended and the too long ones. Columns: the case, the message, what the daemon logs ("-": nothing,
# "runs": the agent starts).
vars() { local i; for ((i = 0; i < $1; i++)); do printf 'V%d=x\\0' "$i"; done; }
HDR='add@/devices/hh\0ACTION=add\0DEVPATH=/devices/hh\0'
rows=$(sed 's/ *| */|/g' <<TABLE
no @                        |add/devices/hh\0ACTION=add\0SUBSYSTEM=gadget\0   |no ACTION@DEVPATH
no action before @          |@/devices/hh\0SUBSYSTEM=gadget\0                 |no ACTION@DEVPATH
no path after @             |add@\0SUBSYSTEM=gadget\0                         |no ACTION@DEVPATH
nothing but the SEQNUM      |                                                 |no ACTION@DEVPATH
no SUBSYSTEM                |$HDR                                             |no SUBSYSTEM
empty SUBSYSTEM             |${HDR}SUBSYSTEM=\0                               |no SUBSYSTEM
a string without =          |${HDR}SUBSYSTEM=gadget\0JUNK\0                   |a string that is not KEY=VALUE
an empty string             |${HDR}\0SUBSYSTEM=gadget\0                       |a string that is not KEY=VALUE
65 variables with SEQNUM    |${HDR}SUBSYSTEM=gadget\0$(vars 61)               |too many variables
udev's format               |libudev\0\xfe\xed\xca\xfe\0\0\0\0SUBSYSTEM=gadget\0 |-
64 variables with SEQNUM    |${HDR}SUBSYSTEM=gadget\0$(vars 60)               |runs
TABLE
)
messages=$(cut -d'|' -f2 <<< "$rows")
want_logs=$LISTENING want_agents=""
while IFS='|' read -r name message said; do
  case $said in
    -) ;;
    runs) want_agents+="agent argv=[AGENT gadget] env=[ACTION=add DEVPATH=/devices/hh SUBSYSTEM=gadget $(vars 60 | sed 's/\\0/ /g')SEQNUM=N $KPATH] $CLEAN\n" ;;
    *) want_logs+="log <28> skipped a malformed message of N bytes: $said\n" ;;
  esac
done <<< "$rows"
# The log lines come in the messages' order; the agents run side by side, so all are
# awaited and compared sorted (the last event's sorts first).
started=$(($(grep -c '|runs$' <<< "$rows") + 1))
testing "malformed messages are logged and skipped, in order; 64 variables run" 'run "$(cat <<EOF
start
printf "%s\\n" "\$MESSAGES" | while IFS= read -r m; do U kernel "\$m" > /dev/null; done
ev gadget LAST=1
await $started "^[0-9.]+ agent .*DEVPATH=/devices/hh"
stop
EOF
)" -e "MESSAGES=$messages" && logs | sed "s/ of [0-9]* bytes/ of N bytes/" && agents | LC_ALL=C sort' \
  "hotplugd exit 0\n${want_logs}agent argv=[AGENT gadget] env=[ACTION=add DEVPATH=/devices/hh SUBSYSTEM=gadget LAST=1 SEQNUM=N $KPATH] $CLEAN\n${want_agents}"

# -s: only the subsystems named, each name whole; without it every event runs, as the
# kernel runs its helper for every event. Columns: the case, the options, the events'
# subsystems in order, those whose agent ran (sorted: agents run side by side). The
# daemon ends once as many agents as expected have started: an extra one, started for
# an earlier event, would already be there.
while IFS='|' read -r name opts sent ran; do
  testing "$name" 'run "$(cat <<EOF
start $opts
for s in $sent; do ev \$s; done
await $(wc -w <<< "$ran") "^[0-9.]+ agent .*DEVPATH=/devices/hh"
stop
EOF
)" > /dev/null && subsystems' "$ran"
done < <(sed 's/ *| */|/g' <<'TABLE'
every event runs without -s  |                     |gadget usb power_off net                      |gadget net power_off usb 
-s two names                 |-s gadget,power_off  |usb gadget power power_off gadgets power_off_ |gadget power_off 
-s one name                  |-s usb               |gadget usb                                    |usb 
-s with empty names          |-s ,usb,             |gadget usb                                    |usb 
TABLE
)

# A hung agent holds up neither the events after it nor the daemon's end; every agent
# that ends is collected at once (SIGCHLD), with no event to wake the daemon, so that
# only the hung one stays its child; SIGTERM ends the daemon while it still runs.
testing "a hung agent holds nothing up; ended agents are reaped; SIGTERM ends it at once" 'run "$(cat <<EOF
start
ev gadget SIMAGENT=hang
await 1 "^[0-9.]+ agent .*SIMAGENT=hang"
h=\$(sed -n "s/^[0-9.]* agent \([0-9]*\) .*SIMAGENT=hang.*/\1/p" /sim/journal)
i=0; while [ \$i -lt 20 ]; do i=\$((i + 1)); ev power_off N=\$i; done
await 20 "^[0-9.]+ agent .*SUBSYSTEM=power_off"
uptime_; end=\$((t + 60))
while [ "\$(children)" != "\$h:S " ] && [ "\$t" -lt "\$end" ]; do sleep 0.05; uptime_; done
echo "its children: \$(children | sed "s/^\$h:/hung:/")"
stop
[ -d /sim/proc/\$h ] && echo "the hung agent outlives it"
kill \$h
EOF
)" && agents | grep -o " N=[0-9]*" | sort -u | wc -l' \
  "its children: hung:S \nhotplugd exit 0\nthe hung agent outlives it\n20\n"

# Overflow: while the daemon is stopped, the kernel sends more than its buffer holds
# (each of 3000 messages carries 1500 bytes; 2 MiB hold about 900) and drops the rest
# for it. Continued, the daemon says so, and names the SEQNUMs it missed once it sees
# the next one; the next event runs. Events of the machine itself may come between.
testing "an overflow is logged with the SEQNUMs missed; the next event runs" 'run "$(cat <<EOF
start -s gadget
ev gadget MARK=before
await 1 "^[0-9.]+ agent .*MARK=before"
kill -STOP \$d
U kernel -n 3000 "\$(msg flood PAD=\$(printf "%01500d" 0))" | sed "s/[0-9]*\$/P/"
[ "\$(U listeners | cut -d" " -f3)" -gt 0 ] && echo "the kernel dropped messages for it"
kill -CONT \$d
# The next event once it has taken what was queued: one sent before would be dropped too.
uptime_; end=\$((t + 60))
until [ "\$(U listeners | cut -d" " -f2)" = 0 ] || [ "\$t" -ge "\$end" ]; do sleep 0.05; uptime_; done
ev gadget MARK=after
await 1 "^[0-9.]+ agent .*MARK=after"
simwait "hotplugd\[\$d\]: lost events"
stop
EOF
)" && logs | sed "s/SEQNUM [0-9]* to [0-9]*/SEQNUM X to Y/" && agents | sed "s/ env=.*MARK=\([a-z]*\).*/ \1/"' \
  "sent 3000 from port P\nthe kernel dropped messages for it\nhotplugd exit 0
log <30> listening: agent AGENT, subsystems gadget, receive buffer 2097152 bytes
log <28> the kernel dropped events: receive buffer full\nlog <28> lost events: SEQNUM X to Y
agent argv=[AGENT gadget] before\nagent argv=[AGENT gadget] after\n"
# The SEQNUMs missed lie between those of the events before and after.
seqnum() { journal | sed -n "s/^agent .*MARK=$1 SEQNUM=\([0-9]*\) .*/\1/p"; }
gap=$(journal | sed -n 's/.*lost events: SEQNUM \([0-9]*\) to \([0-9]*\)$/\1 \2/p')
read -r first last <<< "$gap"
between() { [ -n "$gap" ] && [ "$(seqnum before)" -lt "$first" ] && [ "$first" -le "$last" ] &&
  [ "$last" -lt "$(seqnum after)" ]; }
check "missed: SEQNUM $gap, between $(seqnum before) and $(seqnum after)" between

# A flood of forged messages: ten lines, the rest left out (a minute's budget: were
# the flood to take a minute, more lines would be right).
out=$(run "$(cat <<'EOF'
start
uptime_; t0=$t
U group -n 25 "$(msg gadget)" > /dev/null
ev gadget LAST=1
await 1 "^[0-9.]+ agent .*LAST=1"
uptime_; echo "took $((t - t0)) s"
stop
EOF
)")
took=$(sed -n 's/^took \([0-9]*\) s$/\1/p' <<< "$out")
lines=$(logs | grep -c 'refused a message')
if [ "${took:-99}" -le 58 ]; then
  check "a flood of 25 forged messages in $took s: 10 lines ($lines)" [ "$lines" = 10 ]
else
  in_budget() { [ "$lines" -ge 10 ] && [ "$lines" -lt 25 ]; }
  check "a flood of 25 forged messages in ${took:-?} s: 10 to 24 lines ($lines)" in_budget
fi

# Without CAP_NET_ADMIN (root all the same) it cannot force its buffer past
# net.core.rmem_max: it asks for 1 MiB within it, and says what it got (the kernel
# counts twice what is asked).
max=$(cat /proc/sys/net/core/rmem_max)
testing "without CAP_NET_ADMIN: the buffer within rmem_max, and it says so" 'run "$(cat <<EOF
WRAP="setpriv --bounding-set=-net_admin" start
ev gadget
await 1 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
stop
EOF
)" && logs' "hotplugd exit 0\nlog <30> listening: agent AGENT, subsystems all, receive buffer $((2 * (max < 1048576 ? max : 1048576))) bytes (not forced: within net.core.rmem_max)\n"

# A fork that fails is logged; the daemon goes on.
testing "a failed fork is logged and the daemon goes on" 'run "$(cat <<EOF
start
ev gadget
ev usb
await 2 "hotplugd\[\$d\]: cannot start"
stop
EOF
)" -c "fork fail" && logs' "hotplugd exit 0\n${LISTENING}log <27> cannot start AGENT gadget: fork: Resource temporarily unavailable
log <27> cannot start AGENT usb: fork: Resource temporarily unavailable\n"

# Wrong use: the usage line on standard error, status 2.
USAGE='usage: hotplugd [-a AGENT] [-s SUBSYSTEM,...]'
while IFS='|' read -r name args said; do
  testing "$name" "sim run /sbin/hotplugd $args 2>&1; echo \"status \$?\"" "$said$USAGE\nstatus 2\n"
done < <(sed 's/ *| */|/g' <<'TABLE'
an unknown option    |-x                  |/sbin/hotplugd: invalid option -- 'x'\n
an operand           |-a /bin/true gadget |
an empty -s          |-s ''               |
an empty -a          |-a ''               |
-s without its name  |-s                  |/sbin/hotplugd: option requires an argument -- 's'\n
TABLE
)

finish
