#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The main job: cross-builds the device image and its release tarball, stages
# build/device/rootfs from the tarball, and runs the staged ARM binaries in the
# simulated device one after another, as the device would (scripts/demo-device.sh),
# then prints what each step did and a screenshot's path.
set -euo pipefail
cd "$(dirname "$0")/.."
# "vm": the same story in the booted device instead (scripts/demo-vm.sh); "vm
# --listener": there with the kernel's helper off and hotplugd running the agent.
[ "${1:-}" = vm ] && exec bash scripts/demo-vm.sh "${@:2}"
top=$PWD
. scripts/demo-lib.sh
interruptible bash scripts/setup.sh

build_release
rm -rf build/device/rootfs
mkdir -p build/device/rootfs
tar -C build/device/rootfs -xzf "$tarball"
echo "   staged build/device/rootfs from $tarball:"
(cd build/device/rootfs && find . -type f | sort | sed 's|^\.|     |')

state=$top/build/device/demo
rm -rf "$state"
simdev=("$top/simdev/simdev" -b "$top/build/device" -s "$state")

echo "== running it in the simulated device (qemu-arm, its own PID namespace)"
legend
status=0
interruptible "${simdev[@]}" -r "$top/build/device/rootfs" -c 'fb_notyet 1' \
  sh "sh $top/scripts/demo-device.sh $top/build/device/simdev/glstub" || status=$?

# The journal, split at the step markers; log lines without their date.
"${simdev[@]}" journal | sed 's/^log <\([0-9]*\)>[A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]* /log <\1> /' |
  awk -v dir="$state" '/^step [0-9]+$/ { n = $2; next } { print > (dir "/journal." n) }'

titles=(
  "Display up: the graphics driver loads libaccelhost, brings up the display, presents 3 frames"
  "Screen text: screentext writes six lines into display memory"
  "USB cable plugged in, then pulled: hotplug gadget add, remove"
  "SD card mounted and unmounted: sdmgr mount, umount"
  "Firmware image written to the flash volume and checked: blockdiff, tallyfile"
  "Low battery: hotplug power_off remove flushes the flash"
  "Display down: the graphics driver shuts libaccelhost down"
)
print_steps "$state/root/demo" "$state" "${titles[@]}"

"${simdev[@]}" shot "$state/screen.png"
printf '\n== done (status %d); the screen at the end: %s\n' "$status" "$state/screen.png"
exit $status
