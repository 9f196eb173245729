#!/bin/sh
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The booted device's side of the booted tests (helper.sh, listener.sh): runs every case
# once, leaving each one's output, status and driver journal in $VMDEV_OUT/c for the
# host to check. The power-off broadcast comes last: it ends every process that does not
# catch it.
trap : QUIT
in=/vmdev/in o=$VMDEV_OUT/c
mkdir -p "$o"
param() { echo "$2" > "/sys/module/standin/parameters/$1"; }
fresh() { : > /dev/standin; }
keep() { cat /dev/standin > "$o/$1.journal"; }
marker() { head -c "$1" /dev/zero | tr '\000' '\245'; }
# region ADDR LEN: what physical memory holds there: zero, marker (0xa5) or mixed.
region() {
  case $(physmem class "$1" "$2") in
    "all 0x00") echo zero ;;
    "all 0xa5") echo marker ;;
    *) echo mixed ;;
  esac
}
window() { dd if=/dev/ga3d bs=4096 skip=$((0xc001a)) count=2 2>/dev/null > /tmp/window; }
# begin CASE: says on the console which case runs, and when (seconds since boot), so
# that a boot that hangs shows it, and a slow one where its time went.
begin() { read -r t _ < /proc/uptime; echo "cases: $t $*" > /dev/console; }

# "hotplug" as the first argument: the hotplug cases only (the listener's boot).
if [ "${1:-}" != hotplug ]; then
  begin "bring-up clears display memory"
  # Bring-up clears the display memory, the blocks and the register window, and no more.
  physmem fill 0x5600000 $((153600 + 4096)) 0xa5
  physmem fill 0x6000000 $((0x1000000)) 0xa5
  marker 8192 | dd of=/dev/ga3d bs=4096 seek=$((0xc001a)) 2>/dev/null
  glstub init fini > /dev/null
  { region 0x5600000 153600; region $((0x5600000 + 153600)) 4096
    region 0x6000000 0x400000; region 0x6400000 0xc00000
    window; tr -d '\000' < /tmp/window | wc -c; } > "$o/memory"

  begin "the display driver's answers for each type word"
  # The display driver's answers for each type word of the shared table.
  while read -r type journal line; do
    [ -n "$type" ] || continue
    param fb_type "$type"
    fresh
    glstub init=-5 swap wait fini fds > "$o/type$type.out" 2>&1
    keep "type$type"
  done < "$in/types"
  param fb_type 0

  begin "flip wait"
  # The flip wait asks again while the driver says "not yet".
  param fb_notyet 2
  fresh
  glstub init swap wait fini > "$o/notyet.out" 2>&1
  keep notyet

  begin "raw requests"
  # Requests as any caller could make them: node|request and words|...
  while IFS='|' read -r name node req rest; do
    [ -n "$name" ] || continue
    fresh
    fbreq "$node" $req > /tmp/answer
    printf '%s|%s|%s\n' "$name" "$(cat /tmp/answer)" "$(cat /dev/standin | tr '\n' ';')"
  done < "$in/requests" > "$o/requests"

  begin "screentext"
  # screentext into the reserved display memory, one screen per row.
  n=0
  while IFS='|' read -r x y text; do
    n=$((n + 1))
    head -c 230400 /dev/zero | physmem write 0x5600000
    screentext "$x" "$y" "$text"
    echo "$?" > "$o/screen.$n.status"
    physmem read 0x5600000 230400 > "$o/screen.$n"
  done < "$in/screens"

  begin "sdmgr"
  # The SD card: the real vfat mount, once, and gone again.
  { sdmgr mount; echo "status $?"
    grep ' /mnt/sd ' /proc/mounts
    sdmgr mount; echo "status $?"
    grep -c ' /mnt/sd ' /proc/mounts
    ls /mnt/sd
    sdmgr umount; echo "status $?"
    grep -c ' /mnt/sd ' /proc/mounts; } > "$o/sdmgr" 2>&1

  begin "flash"
  # The flash: an image written through UBI, read back through the block device. The
  # image comes from the host (made from the test's seed); one byte of it is changed.
  cp "$in/image" /tmp/image
  ubiupdatevol /dev/ubi0_0 /tmp/image
  cat /dev/ubiblock0 > /tmp/volume
  { blockdiff /tmp/image 0 /dev/ubiblock0 0; echo "same $?"
    tallyfile /tmp/image
    [ "$(tallyfile /dev/ubiblock0)" = "$(tallyfile /tmp/volume)" ]; echo "volume as file $?"
    cp /tmp/image /tmp/bad
    old=$(od -An -tu1 -j 123456 -N1 /tmp/image)
    printf "\\$(printf %03o $((old ^ 1)))" | dd of=/tmp/bad bs=1 seek=123456 conv=notrunc 2>/dev/null
    ubiupdatevol /dev/ubi0_0 /tmp/bad
    blockdiff /tmp/image 0 /dev/ubiblock0 0; echo "bad byte $?"
    blockdiff /tmp/image 150000 /dev/ubiblock0 150000; echo "after it $?"; } > "$o/flash" 2>&1

  begin "the image check tools' tables"
  # The image check tools' tables of cases, the sandbox tests' own, with their fixtures.
  mkdir -p /tmp/tables
  tar -x -f "$in/tables.tar" -C /tmp/tables
  for t in /tmp/tables/*; do
    # One core: the reader runs in the writer's every pause, however short.
    (PIPE_PAUSE=0.001 sh "$in/run_cases.sh" "$(cat "$t/program")" "$t/table" "$t/fix") > "$o/table.${t##*/}"
  done
fi

# The kernel's hotplug call. Each row raises one event: a row is name|FILE VALUE, the
# value written to the file (the stand-in hardware's state, or a kobject's uevent file).
# First with a probe in the agent's place, which journals what the kernel gave it; then
# the real agent for the agent's events, with hotwatch in its place, which records the
# end of each agent and runs the real one.
hw=/sys/kernel
gadget=$hw/gadget/usb0 power=$hw/power_off/request
# agents_done SEQ0: waits (bounded) for the record of the end of the agent of every
# event raised since the kernel's count of events was SEQ0.
agents_done() { awaitn $(($(cat /sys/kernel/uevent_seqnum) - $1)) '^agent end '; }
# logged NAME: once the agents have ended, every line they sent is in the system log
# when a line sent after them is: syslogd takes the socket's datagrams in order, and
# writes each a moment after its sender has gone on.
logged() { logger -t vmdev "all logged: $1"; await -f /var/log/messages "vmdev: all logged: $1\$"; }
# awaitn N PATTERN: waits (bounded) until N journal records match PATTERN.
awaitn() { await -t 120 -n "$1" "$2"; }
# retry SECONDS WHAT COMMAND...: runs COMMAND (its complaints unshown) every 0.1 s
# until it succeeds; past SECONDS, says that WHAT and fails.
retry() {
  local tries=$(($1 * 10)) what="$2 after $1 s" i=0
  shift 2
  until "$@" 2>/dev/null; do
    [ "$i" -ge "$tries" ] && { echo "cases: $what" >&2; return 1; }
    sleep 0.1
    i=$((i + 1))
  done
}
# unbind: takes back what was bound over the agent. A bind stays busy while a process
# started from it lives: agents that have made their record, or the hundreds the
# listener starts after its overflow, may still be ending.
unbind() { retry 300 "/sbin/hotplug still busy" umount /sbin/hotplug; }
# The stand-ins a row needs come from the table: a raise file /sys/kernel/SUBSYSTEM/NAME/
# uevent that the stand-in module lacks is made (its "source" parameter), and every
# program a row starts is the recorder (vmdev/guest/recorder).
while IFS='|' read -r name raise; do
  f=${raise%% *} s=${raise#/sys/kernel/}
  case $f in
    /sys/kernel/*/*/uevent) [ -e "$f" ] || echo "${s%/uevent *}" > /sys/module/standin/parameters/source ;;
  esac
done < "$in/events"
while read -r prog; do
  mkdir -p "${prog%/*}"
  cp /vmdev/recorder "$prog"
done < "$in/programs"
begin "the kernel's hotplug call, with the probe"
echo 100 > $power/battery
mount --bind /usr/bin/hotprobe /sbin/hotplug
fresh
n=0
while IFS='|' read -r name raise; do
  [ -n "$name" ] || continue
  n=$((n + 1))
  echo "${raise#* }" > "${raise%% *}"
  awaitn "$n" '^probe '
done < "$in/events"
keep probe
begin "the burst, with the probe"
# The burst (below) with the probe: one run per event.
echo 100 > $power/battery
fresh
cat /sys/kernel/uevent_seqnum > "$o/probeburst.seqnum"
while read -r file value; do echo "$value" > "$file"; done < "$in/burst"
cat /sys/kernel/uevent_seqnum >> "$o/probeburst.seqnum"
awaitn "$(cat "$in/burst.events")" '^probe '
keep probeburst
unbind

begin "the real agent, one event at a time"
# The real agent, one event at a time: each raised once the last one's agent has ended
# and the programs it started have run (rows: name|FILE VALUE|their records|whether
# the USB application runs first, to be ended by the agent).
touch /vmdev/agent
mount --bind /sbin/hotplug /vmdev/agent
mount --bind /usr/bin/hotwatch /sbin/hotplug
fresh
seq0=$(cat /sys/kernel/uevent_seqnum)
echo "$seq0" > "$o/agent.seqnum"
echo 100 > $power/battery
runs=0 apps=0
: > "$o/agent.app"
while IFS='|' read -r name raise records app; do
  [ -n "$name" ] || continue
  if [ "$app" = yes ]; then
    /usr/velmo/tethermode.vxe 60 &
    pid=$!
    apps=$((apps + 1))
    awaitn "$apps" "^start tethermode"
  fi
  seq=$(cat /sys/kernel/uevent_seqnum)
  echo "${raise#* }" > "${raise%% *}"
  await "^agent end SEQNUM=$((seq + 1)) "
  runs=$((runs + records))
  awaitn "$runs" '^run '
  [ "$app" = yes ] && { wait "$pid"; echo "$name: application $?" >> "$o/agent.app"; }
done < "$in/agent"
agents_done "$seq0"
keep agent
logged agent
grep 'hotplug:' /var/log/messages > "$o/agent.log"
# The command line, the agent itself (hotwatch would leave records with no SEQNUM
# behind): no subsystem the agent knows, and a second argument.
unbind
{ ACTION=add hotplug nosuch; echo "unknown $?"
  ACTION=add hotplug gadget extra; echo "two arguments $?"; } > "$o/hotplug" 2>/dev/null
mount --bind /usr/bin/hotwatch /sbin/hotplug

begin "the burst, with the real agent"
# A burst: events raised back to back, as fast as the hardware's state changes.
echo 100 > $power/battery
fresh
grep -c 'hotplug:' /var/log/messages > "$o/burst.log.before"
cat /sys/kernel/uevent_seqnum > "$o/burst.seqnum"
read -r t0 _ < /proc/uptime
while read -r file value; do echo "$value" > "$file"; done < "$in/burst"
read -r t1 _ < /proc/uptime
cat /sys/kernel/uevent_seqnum >> "$o/burst.seqnum"
awaitn "$(cat "$in/burst.runs")" '^run '
agents_done "$(head -1 "$o/burst.seqnum")"
read -r t2 _ < /proc/uptime
echo "$t0 $t1" | awk '{ printf "%.2f\n", $2 - $1 }' > "$o/burst.raised"
echo "$t0 $t2" | awk '{ printf "%.2f\n", $2 - $1 }' > "$o/burst.done"
keep burst
logged burst
grep 'hotplug:' /var/log/messages | tail -n +$(($(cat "$o/burst.log.before") + 1)) > "$o/burst.log"
# Zombies left, by their state in /proc/PID/stat: one that its parent reaps a moment
# later is not left, so the count is taken again (bounded) until it is none.
zombies() {
  for s in /proc/[0-9]*/stat; do { read -r pid comm state ppid rest < "$s"; } 2>/dev/null && echo "$state $pid $comm parent $ppid"; done |
    awk '$1 == "Z"'
}
no_zombies() { [ -z "$(zombies)" ]; }
retry 60 "zombies still left" no_zombies
zombies > "$o/burst.zombies"

# The listener (a boot with --listener): its size and memory at rest; forged messages
# from a root process, to the kernel's group and to the daemon's own port, start
# nothing and are logged; events the kernel had to drop while the daemon was stopped
# are logged with the gap, and the next events run.
if [ -f /vmdev/in/listener ]; then
  begin "hotplugd: its size, forged messages"
  # The daemon, not a child of its own about to become an agent: init's child.
  d=""
  for p in $(pidof hotplugd); do
    { read -r _ _ _ ppid _ < /proc/$p/stat; } 2>/dev/null && [ "$ppid" = 1 ] && d=$p
  done
  { wc -c < /sbin/hotplugd; grep -E '^Vm(RSS|Size):' /proc/$d/status; } > "$o/listener.size"
  # What its start script said at boot (init's rcS), and how it started it.
  cp /run/rcS.log "$o/listener.rcS"
  echo "$d" > "$o/listener.pid"
  cat /proc/sys/kernel/hotplug > "$o/listener.helper"
  tr '\0' ' ' < /proc/$d/cmdline > "$o/listener.cmdline"
  fresh
  # daemon_row COLUMN: a column of the daemon's row of /proc/net/netlink, that of its
  # uevent socket (protocol 15): the one whose port is not the kernel's, 0, and once
  # known, $port. 3, the port; 5, the bytes queued for it; 9, the count of messages the
  # kernel dropped. Builtins only: it is read every tenth event while hundreds are
  # raised, and every 0.1 s while they drain.
  port=""
  daemon_row() {
    local c=$1 row
    while read -r row; do
      set -- $row
      [ "$2" = 15 ] && [ "$3" != 0 ] && [ "$3" = "${port:-$3}" ] && { shift $((c - 1)); echo "$1"; }
    done < /proc/net/netlink
  }
  port=$(daemon_row 3)
  { uevsend 0; echo "to the group $?"; uevsend "$port"; echo "to its port $?"; } > "$o/listener.forged" 2>&1
  logged forged
  # An event after them: its agent's end is recorded once the forged ones are behind it.
  seq=$(cat /sys/kernel/uevent_seqnum)
  echo change > /sys/devices/virtual/mem/null/uevent
  await "^agent end SEQNUM=$((seq + 1)) "
  logged forged-after
  keep listener.forged
  grep 'hotplugd\[' /var/log/messages > "$o/listener.log"

  begin "hotplugd: the overflow"
  # The overflow: the daemon stopped, events raised until the kernel counts a drop for
  # its socket, and a few more; then it goes on. Each event carries a long variable of
  # its own (the uevent file's synthetic arguments), so that fewer of them fill the
  # buffer; the hundreds of agents the daemon then starts for them are nop, which ends
  # at once, not a whole agent each.
  unbind
  mount --bind /usr/bin/nop /sbin/hotplug
  pad=$(head -c 1800 /dev/zero | tr '\000' x)
  raise10() {
    for i in 1 2 3 4 5 6 7 8 9 10; do
      echo "change 00000000-0000-0000-0000-000000000000 PAD=$pad" > /sys/devices/virtual/mem/null/uevent
    done
  }
  kill -STOP "$d" || echo "hotplugd could not be stopped"
  raised=0
  while [ "$(daemon_row 9)" = 0 ] && [ $raised -lt 5000 ]; do raise10; raised=$((raised + 10)); done
  raise10
  echo "raised $((raised + 10)), dropped $(daemon_row 9)" > "$o/listener.overflow.count"
  kill -CONT "$d"
  fresh
  # Once the daemon has taken every queued message, the next events get the real agent.
  drained() { [ "$(daemon_row 5)" = 0 ]; }
  retry 300 "messages still queued for hotplugd" drained
  unbind
  echo 1 > $gadget/cable
  await -t 300 "run /etc/hotplug/linkup.sh"
  echo 0 > $gadget/cable
  await -t 300 "run /etc/hotplug/linkdown.sh"
  keep listener.overflow
  logged overflow
  grep 'hotplugd\[' /var/log/messages > "$o/listener.overflow.log"

  begin "hotplugd: its start script"
  # The start script rcS ran at boot, run again: status, a second start, stop (twice),
  # a bad option, a start and an event at once, a start held until the daemon listens,
  # restart. Each step's transcript: what it said, its status, the daemons (init's
  # children named hotplugd, not ended) and the pid file after it.
  rc=/etc/init.d/S10hotplugd
  daemons() {
    for p in $(pidof hotplugd); do
      # Not one that has ended (init reaps it a moment later), nor an agent that has
      # gone before its stat is read (the shell's message for a file it cannot open
      # comes before a redirection after it applies: hence the braces).
      { read -r _ _ state ppid _ < /proc/$p/stat; } 2>/dev/null && [ "$ppid" = 1 ] && [ "$state" != Z ] && printf ' pid %s' "$p"
    done
  }
  step() {
    echo "\$ $*"
    "$rc" "$@" 2>&1
    echo "status $?"
    echo "daemons:$(daemons)"
    echo "pid file: $(cat /var/run/hotplugd.pid 2>/dev/null | sed 's/^/pid /')"
  }
  mkdir -p /etc/default
  {
    step status
    step start
    step stop
    step stop
    echo 'HOTPLUGD_ARGS="-x"' > /etc/default/hotplugd
    step start
    rm /etc/default/hotplugd
    # At once after start returns, an event: its agent runs.
    fresh
    step start
    echo 1 > $gadget/cable
    await -t 300 "run /etc/hotplug/linkup.sh" > /dev/null && echo "the event after start: its agent ran"
    echo 0 > $gadget/cable
    await -t 300 "run /etc/hotplug/linkdown.sh" > /dev/null
    step stop
  } > "$o/script.steps"
  # The held start: the daemon, its stand-in under its own name, waits for a gate before
  # it becomes the real one; start must not return before the gate opens, some time
  # after the stand-in said it waits.
  mkdir -p /tmp/gate
  printf '%s\n' '#!/bin/sh' 'record "gate: closed"' 'await -f /tmp/gate/open "^open$" > /dev/null' \
    'record "gate: open"' 'exec /sbin/hotplugd "$@"' > /tmp/gate/hotplugd
  chmod +x /tmp/gate/hotplugd
  echo 'DAEMON=/tmp/gate/hotplugd' > /etc/default/hotplugd
  fresh
  { "$rc" start > /tmp/gate/out 2>&1; record "start returned $?"; } &
  await "^gate: closed" > /dev/null
  sleep 0.2
  record "gate: opening"
  echo open > /tmp/gate/open
  wait $!
  keep script.gate
  { cat /tmp/gate/out; step stop; } > "$o/script.gate"
  rm /etc/default/hotplugd
  # Restart from nothing, then of a running daemon: the one the broadcast's event reaches.
  { step restart; step restart; } > "$o/script.restart"
  # The pids in the order they first appear: P1, P2...
  for f in listener.rcS script.steps script.gate script.restart; do
    cat "$o/$f"
    echo "-- $f"
  done | awk '{ while (match($0, /pid [0-9]+/)) { p = substr($0, RSTART + 4, RLENGTH - 4)
                  if (!(p in n)) n[p] = ++k
                  $0 = substr($0, 1, RSTART - 1) "pid P" n[p] substr($0, RSTART + RLENGTH) } print }' > "$o/script.transcript"
fi

# The broadcast, last: the agent's child signals every process; a bystander that does
# not catch SIGQUIT ends, init and this script stay. The bystander says when SIGQUIT
# would end it, before the event. The waits started after the event must not end by
# it, not even before they could catch it: SIGQUIT is ignored from here on, and so by
# every process started here (the bystander puts the default back).
begin "the broadcast"
trap '' QUIT
n=0
while IFS='|' read -r name raise records app; do
  [ -n "$name" ] || continue
  n=$((n + 1))
  fresh
  rm -f /tmp/bystander.ready
  bystander 60 /tmp/bystander.ready &
  bystander=$!
  await -f /tmp/bystander.ready '^ready$'
  cat /sys/kernel/uevent_seqnum > "$o/broadcast.$n.seqnum"
  echo "${raise#* }" > "${raise%% *}"
  awaitn "$records" '^run '
  wait "$bystander"
  echo "bystander $?" > "$o/broadcast.$n"
  keep "broadcast.$n"
done < "$in/broadcast"
