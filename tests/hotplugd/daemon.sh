# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The uevent listener in the simulated device, with a network namespace of its own (a
# uevent socket of its own). The kernel's events are ones the test has the kernel
# broadcast in that namespace (simuevent kernel: from port 0, with its sender's
# credentials and a SEQNUM, as any process with CAP_SYS_ADMIN over the namespace may
# ask); forged ones come from a root process of the sandbox. In the agent's place stands
# simagent, which journals how it was started; the daemon runs natively or under the
# emulator, as built. Each case is a function run in the sandbox after inside.sh: it
# starts the daemon, acts once the daemon said it listens (-d), and ends it with
# SIGTERM: "hotplugd exit 0".
. "$HH_SOURCE/tests/hotplugd/lib.sh"
# The agents' scheduling, limits and the rest (simagent's state records), without process ids.
states() { journal | sed -n 's/^state [0-9]* //p'; }
# Only the subsystem each agent was started for, sorted: agents run side by side.
subsystems() { agents | sed 's/^agent argv=\[AGENT \([^]]*\)\].*/\1/' | sort | tr '\n' ' '; }

BEFORE='log <30> the kernel raised N events before it listened\n'
LISTENING="log <30> listening: agent AGENT, subsystems all, receive buffer 2097152 bytes\n$BEFORE"
CLEAN='fds=none blocked=none ignored=none caught=none session=own cwd=/ umask=0022'
HELPER="nice=0 policy=0 oom_score_adj=0 cpus=init's limits=init's"
KPATH='HOME=/ PATH=/sbin:/bin:/usr/sbin:/usr/bin'

# The agent gets what the kernel's helper gives: one argument, the subsystem; the
# event's variables in the kernel's order (SEQNUM last, as the kernel adds it), then
# HOME and PATH; no descriptor (not even an O_PATH one, nor the readiness descriptor);
# no blocked, ignored or caught signal; a session of its own; "/" and umask 022. Its
# parent is the daemon.
as_the_kernel() {
  start
  ev gadget "EXTRA=a b" "X=y=z"
  await 1 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  grep -Eq " agent [0-9]+ parent=$d " /sim/journal && echo "its parent is the daemon"
  stop
}
testing "the agent starts as the kernel's helper would start it" 'run as_the_kernel && logs && agents && states' \
  "its parent is the daemon\nhotplugd exit 0\n${LISTENING}agent argv=[AGENT gadget] env=[ACTION=add DEVPATH=/devices/hh SUBSYSTEM=gadget EXTRA=a\\\\x20b X=y=z SEQNUM=N $KPATH] $CLEAN\n$HELPER\n"

# Whatever the daemon was started with, the agent starts as the kernel's helper does
# (measured in the booted device): normal scheduling at nice 0, oom_score_adj 0, init's
# resource limits (the kernel's own at boot) and CPUs. (no_new_privs cannot be undone,
# and the sandbox sets it.) The sandbox's root may not raise a hard limit (no
# CAP_SYS_RESOURCE), so the limits here are soft ones, and none that the emulator keeps
# for itself (stack, data, address space); the CPU is the sandbox's first.
restarted() {
  WRAP=$HOW start
  ev gadget
  await 1 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  stop
}
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
while IFS='|' read -r name how; do
  testing "$name" 'run restarted -e "HOW=$how" && agents | sed "s/ env=.* fds=/ fds=/" && states' \
    "hotplugd exit 0\nagent argv=[AGENT gadget] $CLEAN\n$HELPER\n"
done < <(sed 's/ *| */|/g' <<TABLE
started at nice 7, on one CPU        |nice -n 7 taskset -c $cpu
started with lower soft limits       |prlimit --nofile=64: --nproc=99: --sigpending=99:
idle scheduling, oom_score_adj 500   |chrt --idle 0 choom -n 500 --
batch scheduling at nice 19          |chrt --batch 0 nice -n 19
TABLE
)

# A root process may send to the group and to the daemon's own port, but its messages
# carry its own port: refused, logged with that port, nothing started. The kernel
# refuses such sends to a process without CAP_NET_ADMIN, root or not. A process with
# CAP_SYS_ADMIN but not root may have the kernel broadcast its message, from port 0 but
# with its own uid: refused for that uid. After them one event of the kernel's, which
# runs: the forged ones came before it.
forged() {
  start
  for how in group "port $(U listeners | cut -d" " -f1)"; do
    out=$(U $how "$(msg gadget)")
    echo "$out" | sed "s/[0-9]*$/P/"
    simwait "hotplugd\[$d\]: refused a message not from the kernel: port ${out##* }, uid 0, pid [0-9]+$" &&
      echo "refused: its port"
  done
  U group "libudev\0\0\0\0\0\0\0\0" | sed "s/[0-9]*$/P/"
  # A copy that nobody may run, wherever the build lies.
  install -m 755 "$SEND" /tmp/send
  setpriv --reuid=nobody --regid=nogroup --clear-groups /tmp/send group "$(msg gadget)"
  setpriv --bounding-set=-net_admin /tmp/send group "$(msg gadget)"
  setpriv --bounding-set=-net_admin /tmp/send port 1 "$(msg gadget)"
  setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=+sys_admin --ambient-caps=+sys_admin \
    /tmp/send kernel "$(msg gadget)" | sed "s/[0-9]*$/P/"
  simwait "hotplugd\[$d\]: refused a message not from the kernel: port 0, uid $(id -u nobody), pid [0-9]+$" &&
    echo "refused: not root"
  ev gadget LAST=1
  await 1 "^[0-9.]+ agent .*LAST=1"
  stop
}
testing "forged messages start nothing and are logged with their port or uid" \
  'run forged && logs | sed "s/port [0-9]*, uid \([0-9]*\), pid [0-9]*/port P, uid \1, pid Q/" && agents' \
  "sent 1 from port P\nrefused: its port\nsent 1 from port P\nrefused: its port\nsent 1 from port P
error: Operation not permitted\nerror: Operation not permitted\nerror: Operation not permitted\nsent 1 from port P
refused: not root\nhotplugd exit 0
$LISTENING$(printf 'log <28> refused a message not from the kernel: port P, uid 0, pid Q\\n%.0s' 1 2 3)log <28> refused a message not from the kernel: port P, uid $(id -u nobody), pid Q
agent argv=[AGENT gadget] env=[ACTION=add DEVPATH=/devices/hh SUBSYSTEM=gadget LAST=1 SEQNUM=N $KPATH] $CLEAN\n"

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
malformed() {
  start
  printf "%s\n" "$MESSAGES" | while IFS= read -r m; do U kernel "$m" > /dev/null; done
  ev gadget LAST=1
  await $STARTED "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  stop
}
testing "malformed messages are logged and skipped, in order; 64 variables run" \
  'run malformed -e "MESSAGES=$messages" -e "STARTED=$(($(grep -c "|runs$" <<< "$rows") + 1))" &&
   logs | sed "s/ of [0-9]* bytes/ of N bytes/" && agents | LC_ALL=C sort' \
  "hotplugd exit 0\n${want_logs}agent argv=[AGENT gadget] env=[ACTION=add DEVPATH=/devices/hh SUBSYSTEM=gadget LAST=1 SEQNUM=N $KPATH] $CLEAN\n${want_agents}"

# -s: only the subsystems named, each name whole; without it every event runs, as the
# kernel runs its helper for every event. Columns: the case, the options, the events'
# subsystems in order, those whose agent ran (sorted: agents run side by side). The
# daemon ends once as many agents as expected have started: an extra one, started for
# an earlier event, would already be there.
selection() {
  start $OPTS
  for s in $SENT; do ev $s; done
  await $COUNT "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  stop
}
while IFS='|' read -r name opts sent ran; do
  testing "$name" 'run selection -e "OPTS=$opts" -e "SENT=$sent" -e "COUNT=$(wc -w <<< "$ran")" > /dev/null &&
    subsystems' "$ran"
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
hung() {
  start
  ev gadget SIMAGENT=hang
  await 1 "^[0-9.]+ agent .*SIMAGENT=hang"
  h=$(agent_with SIMAGENT=hang)
  i=0; while [ $i -lt 20 ]; do i=$((i + 1)); ev power_off N=$i; done
  await 20 "^[0-9.]+ agent .*SUBSYSTEM=power_off"
  within "only the hung agent left" children_are "$h:S "
  echo "its children: $(children | sed "s/^$h:/hung:/")"
  stop
  [ -d /sim/proc/$h ] && echo "the hung agent outlives it"
  kill $h
}
testing "a hung agent holds nothing up; ended agents are reaped; SIGTERM ends it at once" \
  'run hung && agents | grep -o " N=[0-9]*" | sort -u | wc -l' \
  "its children: hung:S \nhotplugd exit 0\nthe hung agent outlives it\n20\n"

# Signals first: while the kernel's messages keep coming, SIGCHLD and SIGTERM are each
# served within a message. A stream of events (each starting an agent, so that the
# daemon falls behind) goes on throughout; the daemon is stopped until the kernel holds
# messages for it, the signal comes, and it goes on: a message is waiting at every turn
# from then on. The hung agent, ended, is collected, and SIGTERM ends the daemon, both
# while the stream still goes.
signals_first() {
  start
  ev gadget SIMAGENT=hang
  await 1 "^[0-9.]+ agent .*SIMAGENT=hang"
  h=$(agent_with SIMAGENT=hang)
  "$SEND" kernel -t 60 "$(msg gadget STREAM=1)" > /dev/null &
  s=$!
  kill -STOP $d
  within "messages queued for it" queued
  kill $h
  within "the hung agent ended" ended $h
  kill -CONT $d
  within "the hung agent collected" gone $h
  running $s && echo "the ended agent was collected while the stream went on"
  simwait "hotplugd\[$d\]: .* \[$h\] ended by signal 15$" && echo "its end by a signal logged"
  kill -STOP $d
  within "messages queued for it" queued
  kill -TERM $d
  kill -CONT $d
  within "hotplugd ends on SIGTERM" ended $d
  running $s && echo "SIGTERM ended it while the stream went on"
  wait $d
  echo "hotplugd exit $?"
  kill $s
}
testing "signals first: SIGCHLD and SIGTERM served while a stream of events goes on" 'run signals_first' \
  "the ended agent was collected while the stream went on\nits end by a signal logged
SIGTERM ended it while the stream went on\nhotplugd exit 0\n"

# A flood of forged messages: ten lines, the rest left out (a minute's budget: were
# the flood to take a minute, more lines would be right).
flood() {
  start
  uptime_; t0=$t
  U group -n 25 "$(msg gadget)" > /dev/null
  ev gadget LAST=1
  await 1 "^[0-9.]+ agent .*LAST=1"
  uptime_; echo "took $((t - t0)) s"
  stop
}
# in_budget KIND: the log lines of KIND for a flood of 25 that took $took seconds.
in_budget() {
  local lines
  lines=$(logs | grep -c "$1")
  if [ "${took:-99}" -le 58 ]; then
    check "a flood of 25 in $took s: 10 lines of '$1' ($lines)" [ "$lines" = 10 ]
  else
    ok() { [ "$lines" -ge 10 ] && [ "$lines" -lt 25 ]; }
    check "a flood of 25 in ${took:-?} s: 10 to 24 lines of '$1' ($lines)" ok
  fi
}
out=$(run flood)
took=$(sed -n 's/^took \([0-9]*\) s$/\1/p' <<< "$out")
in_budget 'refused a message'

# Without CAP_NET_ADMIN (root all the same) it cannot force its buffer past
# net.core.rmem_max: it asks for 1 MiB within it, and says what it got (the kernel
# counts twice what is asked).
max=$(cat /proc/sys/net/core/rmem_max)
UNFORCED="receive buffer $((2 * (max < 1048576 ? max : 1048576))) bytes (not forced: within net.core.rmem_max)"
no_net_admin() {
  WRAP="setpriv --bounding-set=-net_admin" start
  ev gadget
  await 1 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  stop
}
testing "without CAP_NET_ADMIN: the buffer within rmem_max, and it says so" 'run no_net_admin && logs' \
  "hotplugd exit 0\nlog <30> listening: agent AGENT, subsystems all, $UNFORCED\n$BEFORE"

# A fork that fails is logged; the daemon goes on. The kernel refuses it: the daemon
# runs as nobody (root may always fork), and once it listens nobody's processes are
# limited to 1 for it (set by one of nobody's: the sandbox's root lacks CAP_SYS_RESOURCE;
# and not before: the emulator starts threads of its own).
# A subsystem of 300 bytes is cut in the line (to 29 and "..."), not the reason after it.
fork_fails() {
  WRAP="setpriv --reuid=nobody --regid=nogroup --clear-groups" start
  setpriv --reuid=nobody --regid=nogroup --clear-groups prlimit --pid $d --nproc=1:1
  ev gadget
  ev usb
  ev "$LONG"
  await 3 "hotplugd\[$d\]: cannot start"
  stop
}
long=$(printf 's%.0s' {1..300})
# A sanitized build's leak check at the end needs a thread, which that limit refuses.
testing "a failed fork is logged and the daemon goes on" 'run fork_fails --no-leak-check -e "LONG=$long" && logs' \
  "hotplugd exit 0\nlog <30> listening: agent AGENT, subsystems all, $UNFORCED\n${BEFORE}log <27> cannot start AGENT gadget: fork: Resource temporarily unavailable
log <27> cannot start AGENT usb: fork: Resource temporarily unavailable
log <27> cannot start AGENT ${long:0:29}...: fork: Resource temporarily unavailable\n"

# An agent that cannot be run: the child only ends (127), and the daemon says so as it
# collects it, within the budget. The agent is a link that leads nowhere for 25 events,
# then to the real one for a last event: the daemon starts the agents in order, and a
# child that cannot run has ended by the time the next starts. The link moves once the
# daemon has taken a 26th event off its queue, so the 25 before have met the dead link
# (the 26th's agent may meet either: uncounted, past the budget, or run).
unrunnable() {
  ln -s /sbin/none /tmp/agent
  AGENT_PATH=/tmp/agent start
  uptime_; t0=$t
  i=0; while [ $i -lt 26 ]; do i=$((i + 1)); ev gadget; done
  within "the queue taken" drained
  ln -sfn "$AGENT" /tmp/agent
  ev gadget LAST=1
  await 1 "^[0-9.]+ agent .*LAST=1"
  simwait -n 10 "hotplugd\[$d\]: /tmp/agent \[[0-9]+\] ended with status 127"
  uptime_; echo "took $((t - t0)) s"
  stop
}
out=$(run unrunnable)
took=$(sed -n 's/^took \([0-9]*\) s$/\1/p' <<< "$out")
testing "an agent that cannot be run: said by the daemon, not by its child" \
  'grep -v "^took " <<< "$out"; logs | sed "s/\[[0-9]*\]/[P]/" | sort | uniq -c | sed "s/^ *//"' \
  "hotplugd exit 0\n10 log <27> /tmp/agent [P] ended with status 127: not found or could not be run
1 log <30> listening: agent /tmp/agent, subsystems all, receive buffer 2097152 bytes\n1 ${BEFORE}"
in_budget 'ended with status 127'

# A system log that takes nothing (its queue soon full): the daemon's lines are dropped,
# and the next event still starts its agent, and SIGTERM still ends the daemon. It has
# 12 lines to say: listening, the events before, ten forged messages.
stalled_log() {
  stall_log
  stop
  kill -TERM $l
  wait $l
  [ "$(grep -c 'hotplugd\[' /tmp/caught)" -lt 12 ] && echo "the log took fewer than its 12 lines"
}
testing "a stalled log: the next event runs, SIGTERM ends the daemon" 'run stalled_log' \
  "hotplugd exit 0\nthe log took fewer than its 12 lines\n"

# The log comes back, a new socket where the stalled one was: the daemon connects to it
# again, and its next line says how many it could not give. The lines the stalled log
# took are the first ones, in order, and with those dropped make the 12.
log_comes_back() {
  stall_log
  kill -USR1 $l
  simwait -f /tmp/caught '^restarted$'
  U kernel 'add@/devices/hh\0ACTION=add\0' > /dev/null
  simwait -f /tmp/caught 'skipped a malformed'
  end_with_log
}
out=$(run log_comes_back)
taken=$(sed -n '/^ready$/,/^restarted$/p' <<< "$out" | grep -c '^<')
lost=$(sed -n 's/.*(\([0-9]*\) lines before this one lost: the log did not take them)$/\1/p' <<< "$out")
want=$(printf '%b' "${LISTENING//log /}$(printf '<28> refused a message not from the kernel: port P, uid 0, pid Q\\n%.0s' {1..10})" |
  head -n "$taken")
testing "the log back: the lines it took first, in order, then the count of those lost" \
  'grep -x "hotplugd exit 0" <<< "$out"; sed -n "/^ready$/,/^restarted$/p" <<< "$out" | grep "^<" | sed -e "s/port [0-9]*, uid 0, pid [0-9]*/port P, uid 0, pid Q/" \
     -e "s/$RAISED/raised N events/" -e "s|$AGENT|AGENT|"; sed -n "/^restarted$/,\$p" <<< "$out" | sed -e "s/([0-9]* lines/(L lines/" -e "s/ of [0-9]* bytes/ of N bytes/"' \
  "hotplugd exit 0\n$want\nrestarted\n<28> skipped a malformed message of N bytes: no SUBSYSTEM (L lines before this one lost: the log did not take them)\n"
all12() { [ "${lost:-0}" -ge 1 ] && [ $((taken + lost)) = 12 ]; }
check "the log took $taken lines, $lost lost: 12" all12

# A log daemon that listens on a stream socket: the lines reach it, each ended by a NUL.
stream_log() {
  own_log --stream
  start
  U group "$(msg gadget)" > /dev/null
  simwait -f /tmp/caught 'refused a message'
  end_with_log
}
testing "a log on a stream socket takes the lines" \
  'run stream_log | sed -e "s/port [0-9]*, uid 0, pid [0-9]*/port P, uid 0, pid Q/" -e "s/$RAISED/raised N events/" -e "s|$AGENT|AGENT|"' \
  "hotplugd exit 0\nready\n${LISTENING//log /}<28> refused a message not from the kernel: port P, uid 0, pid Q\n"

# A log daemon that binds a new socket while its old one lives on, never read again:
# the daemon's next line goes to the new one (it sees /dev/log is another socket).
log_rebound() {
  own_log --keep
  start
  kill -USR1 $l
  simwait -f /tmp/caught '^restarted$'
  U group "$(msg gadget)" > /dev/null
  simwait -f /tmp/caught 'refused a message'
  end_with_log
}
testing "a log that binds a new socket, its old one alive: the next line goes to the new one" \
  'run log_rebound | sed "s/port [0-9]*, uid 0, pid [0-9]*/port P, uid 0, pid Q/"' \
  "hotplugd exit 0\nready\nrestarted\n<28> refused a message not from the kernel: port P, uid 0, pid Q\n"

# At start it says how many events the kernel raised before it listened: the kernel's
# count then, at least what it was before the start, and below the first event's SEQNUM.
events_before() {
  read -r before < /sys/kernel/uevent_seqnum
  start
  ev gadget
  await 1 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  stop
  echo "before $before"
}
out=$(run events_before)
said=$(journal | sed -n 's/.*hotplugd\[[0-9]*\]: the kernel raised \([0-9]*\)\( to [0-9]*\)\{0,1\} events before it listened$/\1/p')
read -r _ before <<< "$(grep '^before ' <<< "$out")"
first=$(journal | sed -n 's/^agent .* SEQNUM=\([0-9]*\) .*/\1/p')
counted() { [ -n "$said" ] && [ -n "$before" ] && [ -n "$first" ] && [ "$before" -le "$said" ] && [ "$said" -lt "$first" ]; }
check "the events before it listened: ${before:-?} <= ${said:-?} < ${first:-?}" counted

# -m 2: two agents at once; the rest wait in order in the kernel's buffer. Two hung
# agents take both places; the three events after them stay queued until one ends, and
# then start one at a time, in their order.
bound() {
  start -m 2
  ev gadget SIMAGENT=hang N=1
  ev gadget SIMAGENT=hang N=2
  for i in 3 4 5; do ev gadget N=$i; done
  await 2 "^[0-9.]+ agent .*SIMAGENT=hang"
  queued && echo "the other three wait in the kernel's buffer"
  echo "$(date +%s.%N) released" >> /sim/journal
  kill $(agent_with N=1)
  await 5 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  kill $(agent_with N=2)
  stop
}
testing "-m 2: at most two agents; the rest start in order as places free" \
  'run bound && journal | sed -n -e "s/^agent .* N=\([0-9]\) .*/N=\1/p" -e "/^released$/p" |
     { read -r a; read -r b; printf "hung %s\n" "$a" "$b" | sort; cat; }' \
  "the other three wait in the kernel's buffer\nhotplugd exit 0\nhung N=1\nhung N=2\nreleased\nN=3\nN=4\nN=5\n"

# Started with SIGCHLD ignored (an ignored SIGCHLD has the kernel reap children unseen),
# -m 1 still frees the place when the agent ends: the daemon takes SIGCHLD back to its
# default, and the agent gets it so too. Ignored just before the daemon starts: a shell
# or python in between would take it back (no stand-in display driver needed).
ignored_sigchld() {
  printf '%s\n' 'import os, signal, sys' 'signal.signal(signal.SIGCHLD, signal.SIG_IGN)' \
    'os.execvp(sys.argv[1], sys.argv[1:])' > /tmp/ignore.py
  rm -f /tmp/ready && mkfifo /tmp/ready
  python3 /tmp/ignore.py $SIMDEV_EMU /sbin/hotplugd -a "$AGENT" -m 1 -d 3 3> /tmp/ready &
  d=$!
  read -r said < /tmp/ready
  ev gadget SIMAGENT=hang N=1
  await 1 "^[0-9.]+ agent .*SIMAGENT=hang"
  h=$(agent_with N=1)
  kill $h
  ev gadget N=2
  await 1 "^[0-9.]+ agent .*N=2"
  simwait "hotplugd\[$d\]: .* \[$h\] ended by signal 15$" && echo "the first collected"
  stop
}
testing "-m 1 started with SIGCHLD ignored: an ended agent frees its place" \
  'run ignored_sigchld && agents | sed "s/ env=.*N=\([0-9]\) .* fds=/ N=\1 fds=/"' \
  "the first collected\nhotplugd exit 0\nagent argv=[AGENT gadget] N=1 $CLEAN\nagent argv=[AGENT gadget] N=2 $CLEAN\n"

# A child the daemon did not start: the script that started it left one behind (sleep)
# and exec'd it (not on the readiness descriptor, whose end start awaits). Its end is
# said as such, and counts against -m as no agent's would: the two events after it both
# start under -m 2.
foreign() {
  printf '%s\n' 'sleep 600 3>&- &' 'echo $! > /tmp/foreign' 'exec "$@"' > /tmp/foreign.sh
  WRAP="sh /tmp/foreign.sh" start -m 2
  f=$(cat /tmp/foreign)
  kill $f
  within "the child it did not start collected" gone $f
  ev gadget N=1
  ev gadget N=2
  await 2 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  stop
  echo "foreign $f"
}
out=$(run foreign)
f=$(sed -n 's/^foreign //p' <<< "$out")
testing "a child it did not start: said as such, and no agent for -m" \
  'grep -v "^foreign " <<< "$out"; logs | sed "s/\[$f\]/[F]/"; subsystems' \
  "hotplugd exit 0\n${LISTENING}log <30> collected [F], a child it did not start: not an agent\ngadget gadget "

# Started with 0, 1 and 2 closed (as the kernel starts its helper), it serves events all
# the same; and none of its own descriptors takes their numbers, where what it says on
# standard error (a set-up that fails) would go into one of them: into the log, here.
closed_fds() {
  rm -f /tmp/ready && mkfifo /tmp/ready
  dev /sbin/hotplugd -a "$AGENT" -d 3 3> /tmp/ready 0<&- 1>&- 2>&- &
  d=$!
  read -r said < /tmp/ready
  ev gadget
  await 1 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  stop
}
testing "0, 1 and 2 closed at start: the events served" 'run closed_fds && logs && agents' \
  "hotplugd exit 0\n${LISTENING}agent argv=[AGENT gadget] env=[ACTION=add DEVPATH=/devices/hh SUBSYSTEM=gadget SEQNUM=N $KPATH] $CLEAN\n"
closed_fds_failing() {
  dev /sbin/hotplugd 0<&- 1>&- 2>&-
  echo "status $?"
}
testing "0, 1 and 2 closed at start: standard error goes into none of its own" \
  'run closed_fds_failing -c "passcred fail"; journal | grep "^log " | sed "s/^log <\([0-9]*\)>.*hotplugd\[[0-9]*\]: /log <\1> /"' \
  "status 1\nlog <27> SO_PASSCRED: Protocol not available\n"

# A start-up that cannot listen (here: a kernel that passes no credentials) fails at
# once: said on standard error and in the log, status 1, and the case ends then.
cannot_listen() {
  start
  echo "listening"
}
testing "a daemon that cannot listen ends the case at once" \
  'run cannot_listen -c "passcred fail" 2>&1; logs' \
  "hotplugd: SO_PASSCRED: Protocol not available\nhotplugd ended before it was ready: status 1\nlog <27> SO_PASSCRED: Protocol not available\n"

# Wrong use: the usage line on standard error, status 2.
USAGE='usage: hotplugd [-a AGENT] [-s SUBSYSTEM,...] [-m MAX] [-d FD]'
while IFS='|' read -r name args said; do
  testing "$name" "sim run /sbin/hotplugd $args 2>&1; echo \"status \$?\"" "$said$USAGE\nstatus 2\n"
done < <(sed 's/ *| */|/g' <<'TABLE'
an unknown option    |-x                  |/sbin/hotplugd: invalid option -- 'x'\n
an operand           |-a /bin/true gadget |
an empty -s          |-s ''               |
an empty -a          |-a ''               |
-s without its name  |-s                  |/sbin/hotplugd: option requires an argument -- 's'\n
-m 0                 |-m 0                |
-m not a number      |-m 2x               |
-m below 0           |-m -1               |
-d on 0, 1 or 2      |-d 2                |
-d not a number      |-d x                |
TABLE
)

# -d FD must be open for writing from the start: a number not open would be taken by one
# of its own descriptors (3, 4 and 5: the signalfd, the socket, the log), which the
# readiness step would write to and close. Refused, status 2; the bound (20 s) would end
# a daemon that took it all the same. (Whatever the sandbox was given is closed first.)
refused() {
  eval "timeout -s KILL 20 dev /sbin/hotplugd -a /bin/true -d $FD 3>&- 4>&- 5>&- $HOW 2>&1"
  echo "status $?"
}
while IFS='|' read -r name fd how; do
  testing "$name" 'run refused -e "FD=$fd" -e "HOW=$how"; logs' \
    "hotplugd: -d $fd: descriptor $fd is not open for writing\nstatus 2\n"
done < <(sed 's/ *| */|/g' <<'TABLE'
-d 3, not open                 |3|
-d 4, not open                 |4|
-d 5, not open                 |5|
-d on a file open for reading  |5|5</etc/passwd
TABLE
)
# An O_PATH descriptor writes nothing either.
o_path() {
  python3 -c 'import os, sys
os.dup2(os.open("/etc", os.O_PATH), 5)
os.execvp(sys.argv[1], sys.argv[1:])' timeout -s KILL 20 dev /sbin/hotplugd -a /bin/true -d 5 3>&- 4>&- 2>&1
  echo "status $?"
}
testing "-d on an O_PATH descriptor" 'run o_path; logs' "hotplugd: -d 5: descriptor 5 is not open for writing\nstatus 2\n"

# The readiness descriptor a full pipe that no one reads: the daemon does not wait on it.
# It says so in the log, and serves events and SIGTERM. (It holds the pipe's other end
# itself, so that the write finds a reader.)
full_pipe() {
  python3 -c 'import os, sys
r, w = os.pipe()
os.dup2(r, 8)
os.dup2(w, 3)
os.set_blocking(3, False)
for size in 4096, 1:
    try:
        while True:
            os.write(3, b"x" * size)
    except BlockingIOError:
        pass
os.set_blocking(3, True)
os.execvp(sys.argv[1], sys.argv[1:])' dev /sbin/hotplugd -a "$AGENT" -d 3 &
  d=$!
  simwait "hotplugd\[$d\]: readiness on descriptor 3 not said: it is full$" && echo "said in the log"
  ev gadget
  await 1 "^[0-9.]+ agent .*DEVPATH=/devices/hh"
  stop
}
testing "a full pipe for readiness: not waited on; events and SIGTERM served" 'run full_pipe && logs && agents' \
  "said in the log\nhotplugd exit 0\n${LISTENING}log <28> readiness on descriptor 3 not said: it is full
agent argv=[AGENT gadget] env=[ACTION=add DEVPATH=/devices/hh SUBSYSTEM=gadget SEQNUM=N $KPATH] $CLEAN\n"

finish
