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
finish
