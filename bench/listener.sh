#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# hotplugd against the kernel's own helper, in one boot of the booted device, on the
# same events: the time from an event to its agent's start (a probe in the agent's place
# journals its start; the stand-in hardware journals the event just before the kernel
# takes it), one event at a time, and the time a burst of events takes to start them
# all. The two take turns, round after round: the kernel's helper, then hotplugd started
# with a readiness descriptor and the helper switched off, then the helper again.
# Prints each one's medians and the ratio (target: hotplugd at most 1.20 times the helper).
# Run by hand: bench/listener.sh [BUILD_DIR] [ROUNDS]   (default build/device, 5;
# after the package target)
set -euo pipefail
HH_SOURCE=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$HH_SOURCE/build/device}" && pwd)
rounds=${2:-5}
tarball=$(ls "$build"/handheld-userland-*-armv5te.tar.gz 2>/dev/null | head -1)
[ -n "$tarball" ] || { echo "listener.sh: no release in $build; build the package target first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/listener.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$HH_SOURCE/scripts/interrupt-lib.sh"
on_interrupt listener

# The device's side: 20 events one at a time and a burst of 50, the cable plugged and
# pulled in turn, under each of the two; "phase WHO" in the journal before each.
cat > "$work/bench.sh" <<EOF
cable=/sys/kernel/gadget/usb0/cable
mount --bind /usr/bin/hotprobe /sbin/hotplug
: > /dev/standin
probes=0
run() {
  record "phase \$1 single"
  # The wait for each start is under way before the event, and the script then sleeps
  # in it: on a device the events come from the kernel, and no one who raised them
  # goes on running. (A shell that starts a process just after its write keeps the
  # processor that the kernel's wake-up of the listener leaves it: a wake-up by a
  # socket's message expects its sender to sleep.)
  for i in \$(seq 20); do
    probes=\$((probes + 1))
    await -n \$probes '^probe ' &
    sleep 0.05
    echo \$((i % 2)) > \$cable
    wait \$! || exit 1
  done
  record "phase \$1 burst"
  for i in \$(seq 50); do echo \$((i % 2)) > \$cable; done
  probes=\$((probes + 50))
  await -t 120 -n \$probes '^probe ' || exit 1
}
for r in \$(seq $rounds); do
  run helper
  echo > /proc/sys/kernel/hotplug
  rm -f /tmp/ready
  /sbin/hotplugd -d 3 3> /tmp/ready &
  daemon=\$!
  await -f /tmp/ready '^\$' || exit 1
  run hotplugd
  kill \$daemon
  wait \$daemon
  echo /sbin/hotplug > /proc/sys/kernel/hotplug
done
cat /dev/standin > \$VMDEV_OUT/bench.journal
EOF
interruptible "$HH_SOURCE/vmdev/vmdev" -b "$build" -s "$work/state" -t "$tarball" \
  -l "$HH_SOURCE/build/sysroot/usr/arm-linux-gnueabi/lib" --bound 600 -f "$work/bench.sh" sh 'sh /vmdev/in/bench.sh'

python3 - "$work/state/out/bench.journal" "$rounds" <<'PY'
import statistics, sys
single = {"helper": [], "hotplugd": []}
burst = {"helper": [], "hotplugd": []}
who = kind = None
raised = first = last = None
for line in open(sys.argv[1]):
    words = line.split()
    if words[0] == "phase":
        if kind == "burst":
            burst[who].append((last - first) * 1000)
        who, kind, raised, first = words[1], words[2], None, None
    elif words[0] == "raise":
        raised = float(words[-1])
        if first is None:
            first = raised
    elif words[0] == "probe" and raised is not None:
        last = float(words[-1])
        if kind == "single":
            single[who].append((last - raised) * 1000)
if kind == "burst":
    burst[who].append((last - first) * 1000)
print(f"{sys.argv[2]} rounds in one boot; milliseconds")
print(f"{'':44s} {'helper':>9s} {'hotplugd':>9s}  ratio")
for name, d in (("event -> agent start, one at a time: median", single), ("50-event burst, every agent started: median", burst)):
    h, d2 = statistics.median(d["helper"]), statistics.median(d["hotplugd"])
    print(f"{name:44s} {h:9.1f} {d2:9.1f}  {d2 / h:.2f}   (target <= 1.20)")
for who in ("helper", "hotplugd"):
    s = sorted(single[who])
    print(f"{who}: one at a time {s[0]:.1f}-{s[-1]:.1f} ms over {len(s)} events; bursts " +
          ", ".join(f"{b:.0f}" for b in burst[who]) + " ms")
PY
