#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The demonstration in the booted device: the release tarball of the device build in a
# real ARM Linux kernel under qemu-system-arm (vmdev), the eight steps run there by
# scripts/demo-vm-device.sh, then what each step did and a screenshot's path. With
# --listener the kernel's helper is off and hotplugd, started by init, runs the agent.
set -euo pipefail
listener=()
case ${1:-} in
  "") ;;
  --listener) listener=(--listener) ;;
  *) echo "usage: demo.sh vm [--listener]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
top=$PWD
. scripts/demo-lib.sh
interruptible bash scripts/setup.sh

build_release
libc=$top/build/sysroot/usr/arm-linux-gnueabi/lib
echo "   release $tarball:"
tar -tzf "$tarball" | grep -v '/$' | sed 's|^|     /|'
echo "   C library: $libc"

state=$top/build/device/demo-vm
rm -rf "$state/out" "$state"/journal.*
vmdev=("$top/vmdev/vmdev" -b "$top/build/device" -s "$state" -t "$tarball" -l "$libc" "${listener[@]+"${listener[@]}"}")

echo "== booting it (qemu-system-arm -M versatilepb -cpu arm926, our kernel, stand-in drivers as a module$([ ${#listener[@]} = 0 ] || echo '; the kernel'"'"'s helper off, hotplugd started by init'))"
legend
status=0
interruptible "${vmdev[@]}" -c 'fb_notyet 1' -f scripts/demo-vm-device.sh sh 'sh /vmdev/in/demo-vm-device.sh' || status=$?
out=$state/out
echo "   kernel: $(grep -m1 'Linux version' "$out/dmesg" | sed 's/^\[[ 0-9.]*\] //')"
echo "   core: $(cat "$out/demo/cpuinfo")"

# The journal and the system log, split at the step markers; log lines without their
# date and host name.
awk -v dir="$state" '/^step [0-9]+$/ { n = $2; next } { print > (dir "/journal." n) }' "$out/journal"
sed 's/^[A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]* [^ ]* /log /' "$out/syslog" |
  awk -v dir="$state" '/^log [a-z]*\.[a-z]* demo: step [0-9]+$/ { n = $NF; next } n { print >> (dir "/journal." n) }'

titles=(
  "Display up: the graphics driver loads libaccelhost, brings up the display, presents 3 frames"
  "Screen text: screentext writes lines into the reserved display memory"
  "USB cable plugged in, then pulled: the kernel runs hotplug gadget (add, remove)"
  "SD card mounted and unmounted: sdmgr mount, umount (a FAT card on the emulated SD host)"
  "Firmware image written to the UBI flash volume and checked: blockdiff, tallyfile"
  "Low battery: the kernel runs hotplug power_off (remove): sync, then the flash flushed"
  "Display down: the graphics driver shuts libaccelhost down"
)
print_steps "$out/demo" "$state" "${titles[@]}"
printf '\n[8] %s\n' "Power key: hotplug power_off change signals every process, then syncs and flushes the flash"
sed 's/^/    | /' "$out/demo/8.out"
[ -f "$state/journal.8" ] && sed 's/^/    > /' "$state/journal.8"

"${vmdev[@]}" shot "$state/screen.png"
printf '\n== done (status %d); the screen at the end, read from the device'"'"'s /dev/mem: %s\n' "$status" "$state/screen.png"
exit $status
