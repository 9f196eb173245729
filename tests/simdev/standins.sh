# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The simulated device itself: each stand-in records what a deliverable did.
. "$HH_SOURCE/tests/lib/testlib.sh"
probe=$1

testing "display driver answers and records a request" \
  "sim -c 'fb_type 17' run '$probe' ioctl && journal | grep -E '^(ioctl|close)' | sed 's/fd=[0-9]*/fd=N/'" \
  "type 17\nioctl fd=N DISP_COMMAND 7 0 -> 0\nioctl fd=N DISP_GET_TYPE 17 -> 0\nclose fd=N /dev/fb0\n"

: > "$STATE/journal"
testing "system log captures a datagram with its priority" \
  "sim run '$probe' syslog && journal | grep '^log' | sed 's/^log <14>... .. ..:..:.. /log <14>TIME /'" \
  'log <14>TIME simdev_probe: probe message\\n\n'

: > "$STATE/journal"
testing "a script started by a program is recorded with its arguments and ACTION" \
  "sim -e ACTION=add run '$probe' script && journal | grep '^run'" \
  "run /etc/hotplug/linkup.sh [] ACTION=add\n"

# A broadcast signal reaches a process inside and nothing outside. The bystander has
# taken SIGQUIT over when it records its start; it lives until the script has seen its
# record of the signal and ends it, however slow the machine.
: > "$STATE/journal"
sleep 3600 &
outside=$!
trap 'kill $outside 2>/dev/null; rm -rf "$TESTDIR"' EXIT
sim sh "trap : QUIT; bystander 600 & b=\$!
  simwait ' start bystander [0-9]+\$' && dev '$probe' broadcast
  simwait ' bystander [0-9]+ SIGQUIT\$'
  kill \$b" >/dev/null
check "broadcast reaches the bystander inside once" [ "$(journal | grep -c 'bystander .* SIGQUIT')" = 1 ]
check "broadcast is recorded" grep -q ' kill -1 3$' "$STATE/journal"
# Still there to be ended by our own SIGTERM (143), not by the broadcast's SIGQUIT.
kill "$outside"
wait "$outside"
st=$?
testing "broadcast leaves processes outside alone" "echo $st" "143\n"

testing "mount stand-in makes a tmpfs named after the device" \
  "sim sh 'mount -t vfat -o x /dev/mmcblk0p1 /mnt/sd; grep /mnt/sd /proc/mounts | cut -d\" \" -f1-3'" \
  "/dev/mmcblk0p1 /mnt/sd tmpfs\n"

# What a stand-in's descriptors lead to, closed ones included: the recorder's own pipes
# must not show in their place.
testing "a stand-in records its closed descriptors as closed" \
  "sim -c 'fds record' sh ': > /sim/journal; /etc/hotplug/linkup.sh 2>&- </dev/null >/dev/null
    /etc/hotplug/linkdown.sh <&- >&- 2>/dev/null' && journal | grep '^fds '" \
  "fds /etc/hotplug/linkup.sh 0=/dev/null:r 1=/dev/null:w 2=closed\nfds /etc/hotplug/linkdown.sh 0=closed 1=closed 2=/dev/null:w\n"

testing "ps is the device's: process id first" \
  "sim sh 'ps -ef | head -1 | cut -c1-3'" "PID\n"

testing "display memory outlives a run" \
  "sim sh 'printf abc | dd of=/dev/mem bs=1 seek=\$((0x5600000)) conv=notrunc 2>/dev/null' && dd if=$STATE/mem bs=1 skip=\$((0x5600000)) count=3 2>/dev/null" \
  "abc"

# The system log takes a burst while it waits for a processor (stopped here): a hundred
# lines sent without blocking, as the daemons send them, all taken; a queue of the
# machine's length (net.unix.max_dgram_qlen, 10) took 11.
burst() {
  local log
  exec {log}< <(exec "$SIMDEV_TOOLS/simlogd" "$TESTDIR/sock" "$TESTDIR/burst" < /dev/null)
  local l=$! ready
  read -r ready <&$log
  kill -STOP $l
  python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.connect(sys.argv[1])
s.setblocking(False)
taken = 0
for i in range(100):
    try:
        s.send(b"<28>Jan  4 13:30:52 hotplugd[123]: line %d of a burst" % i)
        taken += 1
    except BlockingIOError:
        pass
print("%s, then %d of 100 sent" % (sys.argv[2], taken))' "$TESTDIR/sock" "$ready"
  kill -CONT $l
  kill -TERM $l
  wait $l
  exec {log}<&-
  echo "$(grep -c ' of a burst$' "$TESTDIR/burst") journalled"
}
testing "the system log takes a burst of a hundred lines while it waits" burst "ready, then 100 of 100 sent\n100 journalled\n"
# The idle wait ("end_delay idle"): a stand-in records its end once no other process of
# the device runs. A starter that waits for it shows its end before its next step; one
# that goes on shows its next step first, whatever that step is: a shell loop, a
# pipeline that hands its work from process to process, a program. The first two take
# longer than a stand-in's end (tens of milliseconds), so that an end recorded without
# the wait shows first.
NEXT_LOOP='i=0; while [ $i -lt 50000 ]; do i=$((i + 1)); done; simrec next'
NEXT_PIPES='for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo $i | cat | cat > /dev/null; done; simrec next'
NEXT_PROGRAM='simrec next'
order() { sim -c 'end_delay idle' sh ": > /sim/journal; $1" && journal | grep -E '^(next|end /etc/hotplug/linkup.sh)$'; }
for next in NEXT_LOOP NEXT_PIPES NEXT_PROGRAM; do
  step=${!next}
  testing "idle wait: a starter that waits, then ${next#NEXT_}: the end first" \
    "order '/etc/hotplug/linkup.sh; $step'" "end /etc/hotplug/linkup.sh\nnext\n"
  testing "idle wait: a starter that goes on with ${next#NEXT_}: the next step first" \
    "order '/etc/hotplug/linkup.sh & $step; wait'" "next\nend /etc/hotplug/linkup.sh\n"
done
# Where uptime cannot be read (a file over it) the wait is still made.
testing "idle wait with /sim/proc/uptime unreadable: the next step first" \
  "order '/run/host/usr/bin/mount --bind /dev/null /sim/proc/uptime; /etc/hotplug/linkup.sh & $NEXT_LOOP; wait'" \
  "next\nend /etc/hotplug/linkup.sh\n"

# The settle loops keep their bounds to a hundredth of a second, not a whole second
# less, whatever /sim/proc says: uptime unreadable, or /sim/proc hidden by a file system
# over it. Times are the machine's uptime, read from the sandbox's /proc (not
# /sim/proc) and outside: the same clock.
ALIGN='read -r u _ < /proc/uptime; f=${u#*.}; sleep 0.$(printf %02d $(((150 - ${f#0}) % 100)))'
UP='cut -d" " -f1 /proc/uptime'
# within LO HI: the two uptimes on the last line of standard input are LO to HI seconds
# apart; the lines before it pass.
within() {
  awk -v lo="$1" -v hi="$2" '{ if (NR > 1) print last; last = $0 }
    END { split(last, t, " "); d = t[2] - t[1]; if (d >= lo && d < hi) print "in bound"; else print "took " d " s" }'
}
# waited BOUND HIDE [ALIGN]: simwait -t BOUND for a line that never comes, its status
# and whether it took the bound.
waited() {
  sim --settle 0.1 -e "ALIGN=${3:-:}" -e "UP=$UP" -e "HIDE=$2" \
    sh "eval \"\$HIDE\"; eval \"\$ALIGN\"; s=\$(eval \"\$UP\"); timeout 30 simwait -t $1 never 2>/dev/null
      echo \$?; echo \$s \$(eval \"\$UP\")" | within "$1" 20
}
# settled BOUND HIDE [ALIGN]: what settling says of a process left behind, and whether
# it took the bound.
settled() {
  local at up
  at=$(sim --settle "$1" -e "ALIGN=${3:-:}" -e "UP=$UP" -e "HIDE=$2" \
    sh 'eval "$HIDE"; eval "$ALIGN"; sleep 60 & eval "$UP"' 2> "$STATE.err")
  read -r up _ < /proc/uptime
  sed -n 's/^simdev: \(still running after .*\):$/\1/p' "$STATE.err"
  echo "$at $up" | within "$1" 20
}
NONE=:
UNREADABLE='/run/host/usr/bin/mount --bind /dev/null /sim/proc/uptime'
HIDDEN='/run/host/usr/bin/mount -t tmpfs hidden /sim/proc'
# Each case: how /sim/proc is, the bound, whether the wait starts half a second into a
# second of uptime (where a bound cut to whole seconds ends half a second early; one
# that cannot read uptime never ended or never waited). The cases wait, and compute
# next to nothing: they run side by side, each with a state of its own.
CASES='NONE:1:ALIGN NONE:0.5:ALIGN UNREADABLE:0.5: HIDDEN:0.5:'
n=0
for c in $CASES; do
  IFS=: read -r how b align <<< "$c"
  for wait in waited settled; do
    n=$((n + 1))
    STATE=$TESTDIR/bound$n $wait "$b" "${!how}" "${align:+$ALIGN}" > "$TESTDIR/bound$n.out" &
  done
done
wait
n=0
for c in $CASES; do
  IFS=: read -r how b align <<< "$c"
  testing "simwait -t $b, /sim/proc ${how,,}: fails after $b s" "cat '$TESTDIR/bound$((n += 1)).out'" \
    "1\nin bound\n"
  testing "settling $b s, /sim/proc ${how,,}: ends after $b s and says so" "cat '$TESTDIR/bound$((n += 1)).out'" \
    "still running after $b s of settling\nin bound\n"
done
testing "settling names what is left" "sim --settle 0.2 sh 'exec 2>&-; sleep 61 &' 2>&1 | grep -c ' sleep 61 \$'" "1\n"
testing "settling with /sim/proc hidden says none can be seen" \
  "sim --settle 0.2 sh '$HIDDEN; sleep 61 &' 2>&1 | grep -c 'none can be seen'" "1\n"
finish
