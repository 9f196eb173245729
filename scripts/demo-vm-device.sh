#!/bin/sh
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The demonstration's device side in the booted device, run by scripts/demo-vm.sh
# through vmdev: the deliverables one after another, as the device runs them. Each step
# leaves "step N" in the stand-in drivers' journal and in the system log, and its
# output in $VMDEV_OUT/demo/N.out.
trap : QUIT
d=$VMDEV_OUT/demo
mkdir -p "$d"

gadget=/sys/kernel/gadget/usb0 power=/sys/kernel/power_off/request
# raise FILE VALUE WHAT: sets the stand-in hardware's state; the kernel raises the event
# and runs its hotplug helper, /sbin/hotplug.
raise() {
  say "echo $2 > $1    ($3)"
  echo "$2" > "$1"
}
# event: shows the last event as the kernel numbered it. Read once the agent has done
# its work: the power key's broadcast would end a reader started before it.
event() {
  set -- $(grep '^raise ' /dev/standin | tail -1)
  if [ -f /vmdev/in/listener ]; then
    echo "kernel: uevent SUBSYSTEM=$2 ACTION=$3 SEQNUM=$(cat /sys/kernel/uevent_seqnum) -> hotplugd -> /sbin/hotplug $2"
  else
    echo "kernel: uevent SUBSYSTEM=$2 ACTION=$3 SEQNUM=$(cat /sys/kernel/uevent_seqnum) -> /sbin/hotplug $2"
  fi
}
begin() { n=$1; record "step $n"; logger -t demo "step $n"; exec > "$d/$n.out" 2>&1; }
say() { echo "\$ $*"; }
do_() { say "$@"; "$@"; echo "(exit status $?)"; }

grep -m1 '^model name' /proc/cpuinfo > "$d/cpuinfo"

begin 1
# The graphics driver loads libaccelhost, brings the display up through the stand-in
# display driver, presents three frames and stays up while the device is in use.
glstub init frames=3 hold=/tmp/display-down fini > "$d/glstub.out" 2>&1 &
gl=$!
await -f "$d/glstub.out" '^holding'

begin 2
do_ screentext 8 8 "Handheld userland demo"
do_ screentext 8 24 "Display up, 3 frames presented"
do_ screentext 8 40 "USB cable: plugged, then pulled"
do_ screentext 8 56 "SD card: mounted at /mnt/sd"
do_ screentext 8 72 "Flash image: checked"
do_ screentext 8 88 "Low battery: flash flushed"
do_ screentext 8 112 "Booted: $(uname -sr)"

begin 3
# The USB-connection application runs while the cable is in.
/usr/velmo/tethermode.vxe 60 &
app=$!
await "start tether"
raise $gadget/cable 1 "the cable plugged in"
await "run /etc/hotplug/linkup.sh"
event
raise $gadget/cable 0 "the cable pulled out"
await "run /etc/hotplug/linkdown.sh"
event
wait "$app"
echo "(tethermode.vxe's exit status $?: killed by signal 9)"

begin 4
say "ls -l /dev/mmcblk0p1"
ls -l /dev/mmcblk0p1
do_ sdmgr mount
say "grep /mnt/sd /proc/mounts"
grep /mnt/sd /proc/mounts
say "ls /mnt/sd"
ls /mnt/sd
do_ sdmgr umount
say "grep -c /mnt/sd /proc/mounts"
grep -c /mnt/sd /proc/mounts

begin 5
# A firmware image written to the flash volume through UBI, read back through the
# volume's block device and checked.
head -c 300000 /dev/urandom > /tmp/image.bin
do_ ubiupdatevol /dev/ubi0_0 /tmp/image.bin
do_ blockdiff /tmp/image.bin 0 /dev/ubiblock0 0
do_ tallyfile /tmp/image.bin
say "the volume is longer than the image: the rest reads as erased flash (0xff)"
do_ tallyfile /dev/ubiblock0
say "the image is rewritten with one byte changed at offset 123456"
cp /tmp/image.bin /tmp/bad.bin
old=$(od -An -tu1 -j 123456 -N1 /tmp/image.bin)
printf "\\$(printf %03o $((old ^ 255)))" | dd of=/tmp/bad.bin bs=1 seek=123456 conv=notrunc 2>/dev/null
ubiupdatevol /dev/ubi0_0 /tmp/bad.bin
do_ blockdiff /tmp/image.bin 0 /dev/ubiblock0 0
say "the image's second half, from its offset in both"
do_ blockdiff /tmp/image.bin 150000 /dev/ubiblock0 150000

begin 6
raise $power/battery 5 "the battery below its low mark, $(cat $power/low) %"
await "run /usr/velmo/blkdrain"
event

begin 7
touch /tmp/display-down
wait "$gl"
echo "(graphics driver's exit status $?)"

begin 8
# The power key, last: the agent's child signals every process (the system log's
# daemon too, so this step's lines are the journal's), then syncs and flushes the flash.
# What this script starts from here on ignores the signal, so that a wait started just
# after the key cannot end by it (the bystander puts the default back).
trap '' QUIT
bystander 60 /tmp/bystander.ready &
by=$!
await -f /tmp/bystander.ready '^ready$'
say "bystander 60 &    (a program running, pid $by)"
raise $power/key 1 "the power key pressed"
await "run /usr/velmo/blkdrain.*ACTION=change"
event
wait "$by"
echo "(the program's exit status $?: ended by SIGQUIT)"
pidof syslogd > /dev/null || echo "(syslogd ended by it too)"
