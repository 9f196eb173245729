#!/bin/sh
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The booted device's side of a power cut (power_cuts.sh, bench/powercut.sh): with the
# kernel's periodic writeback off, data written to the card sdmgr mounted stays in the
# page cache until something writes it out. /vmdev/in/cut says "EVENT WHEN SIZE": SIZE
# bytes are written to the card, then EVENT is raised from the stand-in hardware
# (battery: the battery falls below its low mark; key: the power key; none: nothing),
# and the power is cut WHEN: "end", once the agent's child for the event has ended (its
# record); "now", at once; or a number of seconds after the event.
# The power key's broadcast must end none of this script's waits, including one just
# started: SIGQUIT is ignored here, and so by every process this script starts.
trap '' QUIT
o=$VMDEV_OUT
power=/sys/kernel/power_off/request
read -r event when size < /vmdev/in/cut
echo 0 > /proc/sys/vm/dirty_writeback_centisecs
sdmgr mount > /dev/null
head -c "$size" /dev/urandom > /tmp/data
sha256sum < /tmp/data | cut -d' ' -f1 > "$o/sum"
cp /tmp/data /mnt/sd/DATA.BIN
: > /dev/standin
raise() {
  case $event in
    battery) echo 5 > $power/battery ;;
    key) echo 1 > $power/key ;;
  esac
}
# At the child's end: its record, then the cut's, then only what the host needs goes
# back before the power goes.
if [ "$when" = end ]; then
  raise
  await -t 120 "^power child end " || echo "no record of the agent's child's end"
  stamp "cut"
  cat /dev/standin > "$o/cut.journal"
  powercut --lean
fi
# At once or after a time: what the host needs goes back first, so that nothing but a
# sleep stands between the event and the cut.
echo 0 > "$o/status"
echo "power cut" > "$o/powercut"
: > "$o/cut.journal"
/vmdev/collect --lean
raise
[ "$when" = now ] || sleep "$when"
echo b > /proc/sysrq-trigger
