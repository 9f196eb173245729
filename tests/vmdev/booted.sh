# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The booted device: the release tarball in a real ARM Linux kernel (vmdev), with the
# stand-in drivers as a kernel module. One boot runs every case (cases.sh) under the
# kernel's helper, one more with the helper off and hotplugd started by init; the host
# then checks each; then power cuts, a boot each. The display driver's expected requests
# are the sandbox tests' own, and screentext's screens are compared with the sandbox's
# byte for byte.
. "$HH_SOURCE/tests/lib/testlib.sh"
. "$HH_SOURCE/tests/accelhost/journals.sh"
. "$HH_SOURCE/tests/imgcheck/rows.sh"
VMDEV=$HH_SOURCE/vmdev/vmdev
# Ctrl-C or SIGTERM ends the boot under way and the test at once.
. "$HH_SOURCE/scripts/interrupt-lib.sh"
on_interrupt vmdev_booted

# The release, packed afresh from this build (a tarball left in the build may be older),
# with the device's C library.
bash "$HH_SOURCE/cmake/release.sh" "$HH_BUILD/release.manifest" "$TESTDIR/pkg"
tarball=$(ls "$TESTDIR"/pkg/handheld-userland-*-armv5te.tar.gz)
libc=$HH_SOURCE/build/sysroot/usr/arm-linux-gnueabi/lib
echo "release $tarball, C library $libc"

# Raw requests: name|node|request and words|answer|journal (records joined by ";").
cat > "$TESTDIR/requests" <<'EOF2'
a display command|/dev/fb0|0x4008445a 7 8|0|ioctl DISP_COMMAND 7 8 -> 0;close /dev/fb0;
a layer switched|/dev/fb0|0x400c444d 2 1 1|0|ioctl DISP_LAYER_ENABLE 2 1 1 -> 0;close /dev/fb0;
the layer record|/dev/fb0|0x402c444e 1 0 0 0 320 240 2 4096 1 0 1|0|ioctl DISP_RGB_SET 1 0 0 0 320 240 2 4096 1 0 1 -> 0;close /dev/fb0;
the type word filled|/dev/fb0|0x80044460|0 0|ioctl DISP_GET_TYPE 0 -> 0;close /dev/fb0;
a command from a bad pointer|/dev/fb0|0x4008445a bad|-1 EFAULT|ioctl DISP_COMMAND -> -1 EFAULT;close /dev/fb0;
the type word to a bad pointer|/dev/fb0|0x80044460 bad|-1 EFAULT|ioctl DISP_GET_TYPE 0 -> -1 EFAULT;close /dev/fb0;
an unknown number|/dev/fb0|0x4008445b 1 2|-1 ENOTTY|ioctl 0x4008445b -> -1 ENOTTY;close /dev/fb0;
the command with a 4-byte size|/dev/fb0|0x4004445a 1|-1 ENOTTY|ioctl 0x4004445a -> -1 ENOTTY;close /dev/fb0;
the command as a read|/dev/fb0|0x8008445a|-1 ENOTTY|ioctl 0x8008445a -> -1 ENOTTY;close /dev/fb0;
the type word as a write|/dev/fb0|0x40044460 1|-1 ENOTTY|ioctl 0x40044460 -> -1 ENOTTY;close /dev/fb0;
a display request to the accelerator|/dev/ga3d|0x4008445a 0 0|-1 ENOTTY|close /dev/ga3d;
EOF2
# Screens: x|y|text, drawn on a cleared display memory in both devices.
cat > "$TESTDIR/screens" <<'EOF2'
8|8|Handheld userland demo
300|100|wraps past the right edge
0|236|cut at the bottom
EOF2
# The agent's events: the table every harness reads (tests/hotplug/events.sh).
. "$HH_SOURCE/tests/hotplug/events.sh"
# booted_records SEQNUM ACTION STARTS: the records the booted device's stand-ins leave for
# what a row starts. The broadcast, the kill and sync are the device's own (busybox's
# shell runs its sync in itself): the power cuts show the sync's work.
booted_records() {
  local prog args
  while read -r prog args; do
    case "$prog $args" in
      "kill -1 SIGQUIT"|"kill -9 tethermode.vxe"|"sync ") ;;
      *) echo "run $prog [$args] ACTION=$2 SEQNUM=$1" ;;
    esac
  done < <(event_starts "$3")
}
# booted_logs LOGS: the system log's lines for a row's log lines.
booted_logs() {
  local line
  local -a lines
  IFS=';' read -ra lines <<< "$1"
  for line in "${lines[@]+"${lines[@]}"}"; do echo "user.info hotplug: ${line%\\n}"; done
}
# Raised with the probe in the agent's place: every row, and a kobject's uevent file
# written by hand. name|FILE VALUE|SUBSYSTEM|ACTION|DEVPATH
{ event_rows | cut -d'|' -f1-5 | awk -F'|' -v OFS='|' '{ print $1, $4, $2, $3, $5 }'
  echo "uevent file|/sys/kernel/gadget/usb0/uevent add|gadget|add|/kernel/gadget/usb0"; } > "$TESTDIR/events"
# Raised with the real agent, one at a time, the broadcast last:
# name|FILE VALUE|records its stand-ins leave|whether the USB application runs first.
event_rows | grep -v 'kill -1 SIGQUIT' > "$TESTDIR/agent.rows"
event_rows | grep 'kill -1 SIGQUIT' > "$TESTDIR/broadcast.rows"
# guest_rows ROWS: the rows as the device's side reads them.
guest_rows() {
  local name subsystem action raise devpath status child starts logs app
  while IFS='|' read -r name subsystem action raise devpath status child starts logs; do
    app=no
    case ";$starts;" in *";kill -9 tethermode.vxe;"*) app=yes ;; esac
    echo "$name|$raise|$(booted_records n "$action" "$starts" | grep -c .)|$app"
  done < "$1"
}
# The burst: ten rounds of a cable plugged, a memory device's event, the cable pulled,
# the battery low, the battery charged (no event), a module's event. Row names, "-"
# for a change of the hardware's state that raises nothing; FILE VALUE for the device.
burst_names="" burst="" burst_events=0
for round in 1 2 3 4 5 6 7 8 9 10; do
  for name in "cable plugged" "a memory device" "cable pulled" "battery low" - "a module"; do
    burst_names+="$name"$'\n'
    if [ "$name" = - ]; then burst+="/sys/kernel/power_off/request/battery 100"$'\n'
    else burst+="$(event_row "$name" | cut -d'|' -f4)"$'\n'; burst_events=$((burst_events + 1)); fi
  done
done
burst=${burst%$'\n'}
# expected_burst SEQ0 WHAT: what the burst's events leave (WHAT: records or logs), in order.
expected_burst() {
  local s=$1 name subsystem action raise devpath status child starts logs
  while IFS= read -r name; do
    [ -n "$name" ] && [ "$name" != - ] || continue
    s=$((s + 1))
    IFS='|' read -r name subsystem action raise devpath status child starts logs <<< "$(event_row "$name")"
    if [ "$2" = records ]; then booted_records "$s" "$action" "$starts"; else booted_logs "$logs"; fi
  done <<< "$burst_names"
}

# What the device gets: the case script and its tables, and the image check tools'
# tables with their fixtures, as the sandbox's tests make them.
mkdir -p "$TESTDIR/in"
imgcheck="blockdiff tallyfile"
for t in $imgcheck; do
  HH_TABLES=$TESTDIR/tables/$t bash "$HH_SOURCE/tests/imgcheck/$t.sh" > /dev/null
done
tar -C "$TESTDIR/tables" -cf "$TESTDIR/in/tables.tar" .
cp "$HH_SOURCE/tests/imgcheck/run_cases.sh" "$TESTDIR/in/"
cut -d'|' -f1-3 "$TESTDIR/requests" > "$TESTDIR/in/requests"
cut -d'|' -f1-2 "$TESTDIR/events" > "$TESTDIR/in/events"
guest_rows "$TESTDIR/agent.rows" > "$TESTDIR/in/agent"
guest_rows "$TESTDIR/broadcast.rows" > "$TESTDIR/in/broadcast"
printf '%s\n' "$burst" > "$TESTDIR/in/burst"
echo "$burst_events" > "$TESTDIR/in/burst.events"
expected_burst 0 records | grep -c . > "$TESTDIR/in/burst.runs"
printf '%s\n' "$type_cases" > "$TESTDIR/in/types"
random_bytes 300000 flash > "$TESTDIR/in/image"
cp "$TESTDIR/screens" "$HH_SOURCE/tests/vmdev/cases.sh" "$TESTDIR/in/"
files=()
for f in "$TESTDIR"/in/*; do files+=(-f "$f"); done
# A hung boot ends after 600 s (a loaded machine slows the emulated board a few times
# over) with the console's last lines.
vm=("$VMDEV" -b "$HH_BUILD" -s "$STATE" -t "$tarball" -l "$libc" --bound 600)
interruptible "${vm[@]}" "${files[@]}" sh 'sh /vmdev/in/cases.sh'
check "the case script ended with status 0" [ "$("$VMDEV" -s "$STATE" status)" = 0 ]
out=$STATE/out c=$out/c
[ -d "$c" ] || { fail "the device brought no cases back"; finish; exit 1; }

# The display driver's view: the sandbox's expected journal, less what only the sandbox
# sees (descriptor numbers, /dev/mem), with the accelerator mapping as the kernel
# records it (MAP_SHARED 0x1, MAP_LOCKED 0x2000).
kernel_view() {
  while read -r what rest; do
    case "$what $rest" in
      "ioctl "*) echo "ioctl ${rest#fd=? }" ;;
      close\ fd=?\ /dev/mem) ;;
      "close "*) echo "close ${rest#fd=? }" ;;
      "mmap /dev/ga3d "*)
        set -- $rest
        flags=${5#flags=}
        echo "mmap /dev/ga3d $2 $3$(((flags & 1)) && echo ' shared')$(((flags & 0x2000)) && echo ' locked') -> 0" ;;
    esac
  done
}
glstub_tail='wait done\n---1\n---2\n---3\nfini done\nfds: none\n'
while read -r type journal line; do
  testing "type $type: what the graphics driver sees" "grep -v '^record 0=' $c/type$type.out" \
    "FSAAEnb: -5\n$line\ninit -> 1\nrecord others: kept\n4 MB block at its hint, 12 MB block at its hint\n$glstub_tail"
  testing "type $type: the kernel driver's requests are the sandbox's" "cat $c/type$type.journal" \
    "$(printf '%s' "${!journal//%T/$type}" | kernel_view)\n"
done <<< "$type_cases"

testing "flip wait: asked again while not yet" "grep -c 'DISP_WAIT_PATCHED 1 1 1 0 -> -1 EAGAIN' $c/notyet.journal; tail -5 $c/notyet.out" \
  "2\nwait done\n---1\n---2\n---3\nfini done\n"
testing "flip wait: then taken" "grep -c 'DISP_WAIT_PATCHED 1 1 1 0 -> 0' $c/notyet.journal" "1\n"

while IFS='|' read -r name node req answer records; do
  testing "request: $name" "grep '^$name|' $c/requests" "$name|$answer|$records\n"
done < "$TESTDIR/requests"

# Bring-up through the real /dev/mem and the accelerator driver's window.
testing "bring-up clears display memory, blocks and register window, and no more" "cat $c/memory" \
  "zero\nmarker\nzero\nzero\n0\n"

# screentext: the booted device's display memory against the sandbox's.
n=0
while IFS='|' read -r x y text; do
  n=$((n + 1))
  rm -f "$STATE/sim/mem"
  "$SIMDEV" -b "$HH_BUILD" -s "$STATE/sim" run /usr/bin/screentext "$x" "$y" "$text" > /dev/null
  dd if="$STATE/sim/mem" bs=4096 skip=$((0x5600000 / 4096)) count=57 2>/dev/null | head -c 230400 > "$TESTDIR/sim.$n"
  testing "screen '$text' at $x,$y: status" "cat $c/screen.$n.status" "0\n"
  check "screen '$text' at $x,$y: something drawn" [ "$(tr -d '\0' < "$c/screen.$n" | wc -c)" -gt 0 ]
  check "screen '$text' at $x,$y: the same bytes as in the sandbox" cmp -s "$c/screen.$n" "$TESTDIR/sim.$n"
done < "$TESTDIR/screens"

# sdmgr and the real FAT card.
testing "sdmgr: a real vfat mount of the card's first partition, once" \
  "sed 's/^\(\/dev\/mmcblk0p1 \/mnt\/sd vfat\) .*/\1/' $c/sdmgr" \
  "Mount device...\nstatus 0\n/dev/mmcblk0p1 /mnt/sd vfat\nstatus 0\n1\nREADME.TXT\nstatus 0\n0\n"
check "sdmgr: mounted with the device's options" grep -q ' /mnt/sd vfat rw,noatime,.*iocharset=utf8' "$c/sdmgr"
testing "sdmgr: its log at LOG_INFO, the mount table read each time" "grep -c 'user.info sdmgr: CheckMount(dev=0)' $STATE/out/syslog" "2\n"

# The flash volume through UBI.
sum=$(od -An -v -tu1 "$TESTDIR/in/image" | tr -s ' ' '\n' | awk 'NF { s += $1 } END { print s % 65536 }')
testing "flash: the image checked through /dev/ubiblock0" "cat $c/flash" \
  "same 0\n$sum\nvolume as file 0\nbad byte 1\nafter it 0\n"

# The image check tools: each row's status, standard output and standard error.
for t in $imgcheck; do
  check_rows "$TESTDIR/tables/$t/table" "$c/table.$t" "$t: "
done

# check_hotplug WHO: the hotplug cases of the boot whose results are in $out, the
# kernel's hotplug call made by WHO (the kernel's helper, or hotplugd).
check_hotplug() {
  local who=$1 c=$out/c
  # The kernel's hotplug call, seen by a probe in the agent's place: the argument and
  # environment of each event, descriptors 0-2 closed. The latency is the probe's start
  # less the stand-in's time just before it raised the event.
  n=0
  while IFS='|' read -r name raise subsystem action devpath; do
    n=$((n + 1))
    line=$(grep '^probe ' "$c/probe.journal" | sed -n "${n}p" | sed 's/SEQNUM=[0-9]*/SEQNUM=n/; s/ at [0-9.]*$/ at T/')
    # DEVPATH is a pattern; the rest is taken as it is.
    if [[ "$line" == "probe [$subsystem] fds=0:closed,1:closed,2:closed ACTION=$action SUBSYSTEM=$subsystem DEVPATH="$devpath" SEQNUM=n HOME=/ PATH=/sbin:/bin:/usr/sbin:/usr/bin at T" ]]; then
      pass "$who: the call for $name: $subsystem $action, the helper's argument, environment, closed descriptors"
    else fail "$who: the call for $name: $subsystem $action"; echo "    got: $line"; fi
  done < "$TESTDIR/events"
  testing "$who: the calls' SEQNUMs rising, one run per event" \
    "grep -o 'SEQNUM=[0-9]*' $c/probe.journal | cut -d= -f2 | awk 'NR > 1 && \$1 <= prev { print \"not rising: \" \$1 } { prev = \$1 } END { print NR }'" \
    "$n\n"
  latency() {  # raise and probe records in pairs -> milliseconds, one a line
    awk '/^raise / { t = $NF } /^probe / && t { printf "%.1f\n", ($NF - t) * 1000; t = 0 }' "$1"
  }
  echo "$who: event -> agent start latency (ms), one event at a time: $(latency "$c/probe.journal" | tr '\n' ' ')"

  # The real agent for the same events, as the kernel runs it: the scripts it started get
  # the event's ACTION and SEQNUM; the kernel's other events leave nothing behind.
  seq0=$(cat "$c/agent.seqnum")
  # What the rows leave, each with its event's SEQNUM, in the order they were raised.
  agent_want="" agent_logs="" n=0
  while IFS='|' read -r name subsystem action raise devpath status child starts logs; do
    n=$((n + 1))
    agent_want+=$(booted_records $((seq0 + n)) "$action" "$starts"; echo x) agent_want=${agent_want%x}
    agent_logs+=$(booted_logs "$logs"; echo x) agent_logs=${agent_logs%x}
  done < "$TESTDIR/agent.rows"
  testing "$who, the real agent: the USB application killed by the pipeline's signal 9" \
    "cat $c/agent.app" "$(grep 'kill -9 tethermode.vxe' "$TESTDIR/agent.rows" | cut -d'|' -f1 | sed 's/$/: application 137/')\n"
  testing "$who, the real agent: what each event's agent started, with the event's ACTION and SEQNUM, in order" \
    "grep '^run ' $c/agent.journal" "$agent_want"
  # agent_ends JOURNAL SEQ0: the SEQNUMs of the agents' recorded ends, less SEQ0, in order.
  agent_ends() { grep '^agent end ' "$1" | grep -o 'SEQNUM=[0-9]*' | cut -d= -f2 | sort -n | awk -v s="$2" '{ printf "%d ", $1 - s }'; echo; }
  testing "$who, the real agent: every event's agent has ended, once" "agent_ends $c/agent.journal $seq0" \
    "$(seq -s ' ' 1 "$n") \n"
  testing "$who, the real agent: its log at LOG_INFO, nothing for the other subsystems" \
    "grep -o 'user.info hotplug: .*' $c/agent.log" "$agent_logs"
  testing "$who: hotplug's command line: unknown subsystem, two arguments" "cat $c/hotplug" "unknown 1\ntwo arguments 1\n"
  testing "$who: hotplug's command line: its log" "grep -c 'user.info hotplug: .....error.........' $out/syslog" "1\n"

  # The burst: with the probe one run per SEQNUM, nothing else raised in between; with the
  # real agent every script and log line accounted for, no zombie left.
  read -r b0 b1 <<< "$(tr '\n' ' ' < "$c/probeburst.seqnum")"
  testing "$who: burst ($burst_events events), probe: nothing else raised meanwhile" "echo \$(($b1 - $b0))" "$burst_events\n"
  testing "$who: burst, probe: one run per SEQNUM" \
    "grep '^probe ' $c/probeburst.journal | grep -o 'SEQNUM=[0-9]*' | cut -d= -f2 | sort -n | uniq | awk -v s=$b0 '{ print \$1 - s }' | tr '\n' ' '; echo" \
    "$(seq -s ' ' 1 "$burst_events") \n"
  check "$who: burst, probe: every run with descriptors closed and HOME=/" \
    [ "$(grep -c '^probe .*fds=0:closed,1:closed,2:closed .* HOME=/ ' "$c/probeburst.journal")" = "$burst_events" ]
  span() {  # the first raise to the last helper start, in milliseconds
    awk '/^raise / && !t0 { t0 = $NF } /^probe / { t = $NF } END { printf "%.0f", (t - t0) * 1000 }' "$1"
  }
  echo "$who: burst, probe: $burst_events helper runs started within $(span "$c/probeburst.journal") ms of the first event"
  echo "$who: burst, real agent: raised in $(cat "$c/burst.raised") s, every script run and every agent ended after $(cat "$c/burst.done") s"
  read -r b0 b1 <<< "$(tr '\n' ' ' < "$c/burst.seqnum")"
  testing "$who: burst, real agent: nothing else raised meanwhile" "echo \$(($b1 - $b0))" "$burst_events\n"
  testing "$who: burst, real agent: every event's agent has ended, once" "agent_ends $c/burst.journal $b0" \
    "$(seq -s ' ' 1 "$burst_events") \n"
  # The agents run at once: each event's records in order, the events' in any.
  testing "$who: burst, real agent: what every event's agent started, once, with its event's SEQNUM" \
    "grep '^run ' $c/burst.journal | sort" "$(expected_burst "$b0" records | sort)\n"
  testing "$who: burst, real agent: every log line" \
    "grep -o 'user.info hotplug: .*' $c/burst.log | sort" "$(expected_burst "$b0" logs | sort)\n"
  testing "$who: burst, real agent: no zombie left" "cat $c/burst.zombies" ""

  # The broadcast, last: the agent's child signals every process; the bystander (ready
  # before the event) ends by SIGQUIT, then the row's programs run.
  n=0
  while IFS='|' read -r name subsystem action raise devpath status child starts logs; do
    n=$((n + 1))
    testing "$who: $name: the bystander ended by SIGQUIT, then what the agent started, in order" \
      "cat $c/broadcast.$n; grep '^run ' $c/broadcast.$n.journal" \
      "bystander 131\n$(booted_records $(($(cat "$c/broadcast.$n.seqnum") + 1)) "$action" "$starts")\n"
  done < "$TESTDIR/broadcast.rows"
}
check_hotplug "kernel's helper"

# The same cases on a kernel whose helper is off, with the listener started by init: the
# agent's start, the burst and the broadcast as under the kernel's helper; then what
# only the listener shows.
out=$STATE/listener/out
interruptible "$VMDEV" -b "$HH_BUILD" -s "$STATE/listener" -t "$tarball" -l "$libc" --bound 600 --listener \
  "${files[@]}" sh 'sh /vmdev/in/cases.sh hotplug'
testing "hotplugd: the case script ended with status 0" "cat $out/status" "0\n"
if [ -d "$out/c" ]; then
  check_hotplug hotplugd
  testing "hotplugd: forged messages from a root process sent, to the group and to its port" \
    "cat $out/c/listener.forged" "to the group 0\nto its port 0\n"
  testing "hotplugd: the forged messages started nothing" \
    "grep -c 'SEQNUM=999999' $out/c/listener.forged.journal" "0\n"
  check "hotplugd: each forged message logged as refused, with its sender's port" \
    [ "$(grep -c 'hotplugd\[[0-9]*\]: refused a message not from the kernel: port [1-9][0-9]*, uid 0' "$out/c/listener.log")" = 2 ]
  check "hotplugd: the kernel's drop logged" grep -q 'hotplugd\[[0-9]*\]: the kernel dropped events' "$out/c/listener.overflow.log"
  check "hotplugd: the gap logged, by SEQNUM" grep -Eq 'hotplugd\[[0-9]+\]: lost events: SEQNUM [0-9]+ to [0-9]+$' "$out/c/listener.overflow.log"
  testing "hotplugd: after the drop, the next events run" "grep '^run ' $out/c/listener.overflow.journal | cut -d' ' -f1-2" \
    "run /etc/hotplug/linkup.sh\nrun /etc/hotplug/linkdown.sh\n"
  echo "hotplugd: $(cat "$out/c/listener.overflow.count"); $(grep -o 'lost events: .*' "$out/c/listener.overflow.log")"
  echo "hotplugd at rest: $(tr '\n' ' ' < "$out/c/listener.size" | tr -s ' \t' ' ') (bytes of the program, then its memory)"
else
  fail "hotplugd: the device brought no cases back"
fi
# Power cuts, a boot each on a new card. Once the agent's child for either power event
# has ended (its record), what was written before the event is on the card, whole;
# without an event it is lost (the negative control, so that the others can fail). The
# same under the listener.
# event|when|bytes written|runs|what the card keeps|vmdev's options
. "$HH_SOURCE/tests/vmdev/cut.sh"
VM=("${vm[@]}") WORK=$TESTDIR
while IFS='|' read -r event when size runs keeps opts; do
  for run in $(seq "$runs"); do
    name="power cut after '$event' ($when${opts:+, $opts}, run $run)"
    power_cut "$event" "$when" "$size" $opts
    sed 's/^/    (standard error) /' "$WORK/cut.err"
    testing "$name: the run ended by the cut" "echo $cut_ran" "yes\n"
    testing "$name: the device's side" 'echo "$cut_side"' "\n"
    testing "$name: fsck.vfat finds nothing but the dirty bit" 'echo "$cut_fsck"' "\n"
    testing "$name: the card's data is $keeps" "echo $cut_data" "$keeps\n"
    echo "$name: $cut_times; data $cut_data"
  done
done <<'EOF2'
battery|end|300000|3|whole|
key|end|300000|3|whole|
none|now|300000|1|lost|
battery|end|300000|1|whole|--listener
key|end|300000|1|whole|--listener
none|now|300000|1|lost|--listener
EOF2
finish
