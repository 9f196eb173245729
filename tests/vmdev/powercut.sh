#!/bin/sh
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The booted device's side of the power-cut cases (booted.sh): with the kernel's
# periodic writeback off, data written to the card sdmgr mounted stays in the page
# cache until something flushes it. The event named in /vmdev/in/cut.event is raised
# from the stand-in hardware (battery: the battery falls below its low mark; key: the
# power key; none: nothing), its flush is awaited, then the power is cut at once.
trap : QUIT
o=$VMDEV_OUT
power=/sys/kernel/power_off/request
echo 0 > /proc/sys/vm/dirty_writeback_centisecs
sdmgr mount > /dev/null
head -c 300000 /dev/urandom > /tmp/data
sha256sum < /tmp/data | cut -d' ' -f1 > "$o/sum"
cp /tmp/data /mnt/sd/DATA.BIN
: > /dev/standin
case $(cat /vmdev/in/cut.event) in
  battery) echo 5 > $power/battery; await "run /usr/velmo/blkdrain" || echo "no flush in the journal" ;;
  key) echo 1 > $power/key; await "run /usr/velmo/blkdrain" || echo "no flush in the journal" ;;
esac
cat /dev/standin > "$o/cut.journal"
powercut
