# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Programs started with standard descriptors closed (as the kernel may start the agent,
# or a script doing "2>&-"): nothing they open takes those numbers, and the programs
# they start find all three open. What the stand-ins and the device nodes saw:
# "fds NAME 0=... 1=... 2=..." for a program started, and each open of a device node,
# its descriptor above the standard three shown as "fd=3+".
. "$HH_SOURCE/tests/lib/testlib.sh"
all='<&- >&- 2>&-'

seen() {
  journal | sed -n -E -e 's/fd=([3-9]|[1-9][0-9]+)$/fd=3+/' -e '/^(fds|open) /p'
}

while IFS='|' read -r name command want; do
  testing "$name" 'mkdir -p "$STATE" && : > "$STATE/journal" &&
    sim -c "fds record" sh "touch /dev/mmcblk0p1; $command; echo status \$?" 2>&1 && seen' "$want"
done <<EOF
hotplug, all three closed: the script's are /dev/null|ACTION=add dev /sbin/hotplug gadget $all|status 1\nfds /etc/hotplug/linkup.sh 0=/dev/null 1=/dev/null 2=/dev/null\n
hotplug, standard error closed|ACTION=add dev /sbin/hotplug gadget 2>&- </dev/null >/dev/null|status 1\nfds /etc/hotplug/linkup.sh 0=/dev/null 1=/dev/null 2=/dev/null\n
hotplug power_off, all three closed: the flush's|ACTION=remove dev /sbin/hotplug power_off $all|status 1\nfds /usr/bin/sync 0=/dev/null 1=/dev/null 2=/dev/null\nfds /usr/velmo/blkdrain 0=/dev/null 1=/dev/null 2=/dev/null\n
sdmgr mount, all three closed: mount's are /dev/null|dev /usr/bin/sdmgr mount $all|status 0\nfds mount 0=/dev/null 1=/dev/null 2=/dev/null\n
blockdiff, all three closed: the nodes above them|dev /usr/bin/blockdiff /dev/fb0 0 /dev/mem 0 $all|status 0\nopen /dev/fb0 O_RDONLY -> fd=3+\nopen /dev/mem O_RDONLY -> fd=3+\n
tallyfile, input and error closed: the sum, the node above them|dev /usr/bin/tallyfile /dev/fb0 <&- 2>&-|0\nstatus 0\nopen /dev/fb0 O_RDONLY -> fd=3+\n
screentext, all three closed: the node above them|dev /usr/bin/screentext 0 0 A $all|status 0\nopen /dev/mem O_RDWR -> fd=3+\n
EOF
finish
