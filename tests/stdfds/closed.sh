# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Programs started with standard descriptors closed (as the kernel may start the agent,
# or a script doing "2>&-"): nothing they open takes those numbers, and the programs
# they start find all three open. What the stand-ins and the device nodes saw:
# "fds NAME 0=... 1=... 2=..." for a program started (each with the direction it is
# open in: a placeholder only in the one its number is not used in, 0 written, 1 and 2
# read), and each open of a device node, its descriptor above the standard three shown
# as "fd=3+".
. "$HH_SOURCE/tests/lib/testlib.sh"
all='<&- >&- 2>&-'

seen() {
  journal | sed -n -E -e 's/fd=([3-9]|[1-9][0-9]+)$/fd=3+/' -e '/^(fds|open) /p'
}

while IFS='|' read -r name command want; do
  testing "$name" 'mkdir -p "$STATE" && : > "$STATE/journal" &&
    sim -c "fds record" sh "touch /dev/mmcblk0p1; $command; echo status \$?" 2>&1 && seen' "$want"
done <<EOF
hotplug, all three closed: the script's are /dev/null|ACTION=add dev /sbin/hotplug gadget $all|status 1\nfds /etc/hotplug/linkup.sh 0=/dev/null:w 1=/dev/null:r 2=/dev/null:r\n
hotplug, standard error closed: the caller's two as given|ACTION=add dev /sbin/hotplug gadget 2>&- </dev/null >/dev/null|status 1\nfds /etc/hotplug/linkup.sh 0=/dev/null:r 1=/dev/null:w 2=/dev/null:r\n
hotplug, standard input closed|ACTION=add dev /sbin/hotplug gadget <&- >/dev/null 2>/dev/null|status 1\nfds /etc/hotplug/linkup.sh 0=/dev/null:w 1=/dev/null:w 2=/dev/null:w\n
hotplug, standard output closed|ACTION=add dev /sbin/hotplug gadget >&- </dev/null 2>/dev/null|status 1\nfds /etc/hotplug/linkup.sh 0=/dev/null:r 1=/dev/null:r 2=/dev/null:w\n
hotplug power_off, all three closed: the flush's|ACTION=remove dev /sbin/hotplug power_off $all|status 1\nfds /usr/bin/sync 0=/dev/null:w 1=/dev/null:r 2=/dev/null:r\nfds /usr/velmo/blkdrain 0=/dev/null:w 1=/dev/null:r 2=/dev/null:r\n
sdmgr mount, all three closed: mount's are /dev/null|dev /usr/bin/sdmgr mount $all|status 0\nfds mount 0=/dev/null:w 1=/dev/null:r 2=/dev/null:r\n
blockdiff, all three closed: the nodes above them|dev /usr/bin/blockdiff /dev/fb0 0 /dev/mem 0 $all|status 0\nopen /dev/fb0 O_RDONLY -> fd=3+\nopen /dev/mem O_RDONLY -> fd=3+\n
tallyfile, input and error closed: the sum, the node above them|dev /usr/bin/tallyfile /dev/fb0 <&- 2>&-|0\nstatus 0\nopen /dev/fb0 O_RDONLY -> fd=3+\n
screentext, all three closed: the node above them|dev /usr/bin/screentext 0 0 A $all|status 0\nopen /dev/mem O_RDWR -> fd=3+\n
EOF

# A placeholder is no input: a path that leads to it through the descriptor links
# (/dev/stdin, /dev/fd/N, /proc/self/fd/N, a link of one's own to them) cannot be opened,
# as when the descriptor is really closed, and the tools say so instead of answering
# for an empty file. A descriptor the caller gave, /dev/null itself, and the links when
# nothing was closed, still read.
while IFS='|' read -r name command want; do
  testing "$name" 'mkdir -p "$STATE" && : > "$STATE/journal" &&
    sim sh "ln -sf /dev/stdin /tmp/in; $command; echo status \$?" 2>&1' "$want"
done <<EOF
tallyfile /dev/stdin, input closed|dev /usr/bin/tallyfile /dev/stdin <&-|open: No such file or directory\nstatus 1\n
tallyfile /dev/fd/0, input closed|dev /usr/bin/tallyfile /dev/fd/0 <&-|open: No such file or directory\nstatus 1\n
tallyfile /proc/self/fd/0, input closed|dev /usr/bin/tallyfile /proc/self/fd/0 <&-|open: No such file or directory\nstatus 1\n
tallyfile, a link to /dev/stdin, input closed|dev /usr/bin/tallyfile /tmp/in <&-|open: No such file or directory\nstatus 1\n
tallyfile /dev/stdout, output closed: no sum, no answer|dev /usr/bin/tallyfile /dev/stdout >&-|open: No such file or directory\nstatus 1\n
blockdiff /dev/stdin, input closed|dev /usr/bin/blockdiff /dev/stdin 0 /dev/null 0 <&-|open: No such file or directory\nstatus 1\n
blockdiff /dev/stdin second, input closed|dev /usr/bin/blockdiff /dev/null 0 /dev/stdin 0 <&-|open: No such file or directory\nstatus 1\n
blockdiff /dev/stdout, output closed|dev /usr/bin/blockdiff /dev/stdout 0 /dev/null 0 >&-|open: No such file or directory\nstatus 1\n
tallyfile /dev/stdin, input given|dev /usr/bin/tallyfile /dev/stdin < /dev/null|0\nstatus 0\n
tallyfile /dev/null, input closed|dev /usr/bin/tallyfile /dev/null <&-|0\nstatus 0\n
blockdiff /dev/fd/0, input given|dev /usr/bin/blockdiff /dev/fd/0 0 /dev/null 0 < /dev/null|status 0\n
EOF
finish
