#!/bin/sh
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The demonstration's device side, run inside the simulated device by scripts/demo.sh:
# the deliverables one after another, as the device would run them. Each step leaves
# "step N" in the journal and its output in /demo/N.out.
# Usage: demo-device.sh GLSTUB
glstub=$1
trap : QUIT
mkdir -p /demo
rm -f /demo/*

begin() { n=$1; /sim/bin/simrec "step $n"; exec > "/demo/$n.out" 2>&1; }
say() { echo "\$ $*"; }
# Runs a command as a script of the device would, and shows its exit status.
do_() { say "$@"; "$@"; echo "(exit status $?)"; }
# Waits until the journal has a record that matches, so that what a child process
# does after its parent returned is counted in the step that caused it. Past simwait's
# bound (60 s) the step's output says what was missing, and the demonstration fails.
failed=0
await() { simwait "$@" || failed=1; }

begin 1
# The graphics driver loads libaccelhost, brings the display up, presents three frames
# and stays up while the device is in use.
dev "$glstub" init frames=3 hold=/demo/display-down fini > /demo/glstub.out 2>&1 &
gl=$!
await -f /demo/glstub.out '^holding'

begin 2
do_ dev /usr/bin/screentext 8 8 "Handheld userland demo"
do_ dev /usr/bin/screentext 8 24 "Display up, 3 frames presented"
do_ dev /usr/bin/screentext 8 40 "USB cable: plugged, then pulled"
do_ dev /usr/bin/screentext 8 56 "SD card: mounted at /mnt/sd"
do_ dev /usr/bin/screentext 8 72 "Flash image: checked"
do_ dev /usr/bin/screentext 8 88 "Low battery: flash flushed"

begin 3
# The USB-connection application runs while the cable is in.
app=/usr/velmo/tethermode
"$app.vxe" 60 &
await "start tether"
say "ACTION=add hotplug gadget"
ACTION=add dev /sbin/hotplug gadget
echo "(exit status $?)"
await "end /etc/hotplug/linkup.sh"
say "ACTION=remove hotplug gadget"
ACTION=remove dev /sbin/hotplug gadget
echo "(exit status $?)"
await "end /etc/hotplug/linkdown.sh"

begin 4
touch /dev/mmcblk0p1
do_ dev /usr/bin/sdmgr mount
say "grep /mnt/sd /proc/mounts"
grep /mnt/sd /proc/mounts
do_ dev /usr/bin/sdmgr umount
say "grep -c /mnt/sd /proc/mounts"
grep -c /mnt/sd /proc/mounts

begin 5
# A firmware image written to the flash volume, read back and checked.
head -c 300000 /dev/urandom > /demo/image.bin
cp /demo/image.bin /dev/ubiblock0
do_ dev /usr/bin/blockdiff /demo/image.bin 0 /dev/ubiblock0 0
do_ dev /usr/bin/tallyfile /demo/image.bin
do_ dev /usr/bin/tallyfile /dev/ubiblock0
say "one byte of the flash goes bad at offset 123456"
old=$(od -An -tu1 -j 123456 -N1 /dev/ubiblock0 | tr -d ' ')
printf "\\$(printf %03o $((old ^ 255)))" | dd of=/dev/ubiblock0 bs=1 seek=123456 conv=notrunc 2>/dev/null
do_ dev /usr/bin/blockdiff /demo/image.bin 0 /dev/ubiblock0 0
say "the image's second half, from its offset in both"
do_ dev /usr/bin/blockdiff /demo/image.bin 150000 /dev/ubiblock0 150000

begin 6
say "ACTION=remove hotplug power_off"
ACTION=remove dev /sbin/hotplug power_off
echo "(exit status $?)"
await "end /usr/velmo/blkdrain"

begin 7
touch /demo/display-down
wait "$gl"
echo "(graphics driver's exit status $?)"
exit "$failed"
