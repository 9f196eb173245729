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
# for an empty file. Whether a path leads there is a question of what it names, not of
# how it is spelled: a link's body is relative to the link's own folder, however long
# the two together; a body may leave the rest of the path past PATH_MAX; links may
# follow one another, or lie one within another, as far as the kernel goes. What no
# placeholder stands behind still reads, with content, so that the placeholder's
# emptiness read in its place would show: "abc" sums to 294, an empty input to 0, and
# it differs from "abd". (The parent's input is given for good, by exec: a shell may
# take its own away while a command with redirections of its own runs.) A proc file
# system mounted a second time (/tmp/p2, in the sandbox's own mount namespace) has
# other device and inode numbers than /proc: its descriptor folders are the process's
# all the same, the thread's too.
# The files and links are made once, in the state's root tree (/fx, their targets in
# /tmp), and copied into each case's own /tmp (a hundred processes' making, once; /tmp
# may hold the source and build trees too, bound in); the second proc is mounted in
# each case's own namespace.
# deep: a folder 17 levels of 200-byte names below /tmp, past PATH_MAX.
long=""
for i in $(seq 17); do long=$long/$(printf 'x%.0s' $(seq 200)); done
fixture='rm -rf /fx && mkdir /fx && cd /fx && printf abc > abc && printf abd > abd && ln -s /dev/stdin in &&
  mkdir d && printf abc > d/0 && ln -s 0 d/rel && ln -s ../../dev/stdin d/rin &&
  deep=/fx'"$long"' && mkdir -p $deep &&
  ln -s "$(printf "./%.0s" $(seq 400))$(printf "../%.0s" $(seq 18))dev/stdin" $deep/in &&
  ln -s "/proc/self$(printf "/%.0s" $(seq 4000))fd" L &&
  prev=/dev/stdin && for i in $(seq 37); do ln -s $prev c$i && prev=/tmp/c$i; done &&
  prev=/dev/fd && for i in $(seq 37); do ln -s $prev/. n$i && prev=/tmp/n$i; done'
mkdir -p "$STATE"
sim sh "$fixture" || fail "the fixture could not be made"
deep=/tmp$long
dots=$(printf '/.%.0s' $(seq 60))
fixture="cp -a /fx/. /tmp/ && deep=$deep dots=$dots &&
  mkdir /tmp/p2 && /run/host/usr/bin/mount -t proc proc /tmp/p2 && ln -s /tmp/p2/self/fd /tmp/p2fd"
while IFS='|' read -r name command want; do
  testing "$name" 'mkdir -p "$STATE" && : > "$STATE/journal" &&
    sim sh "$fixture && $command; echo status \$?" 2>&1' "$want"
done <<EOF
tallyfile /dev/stdin, input closed|dev /usr/bin/tallyfile /dev/stdin <&-|open: No such file or directory\nstatus 1\n
tallyfile /dev/fd/0, input closed|dev /usr/bin/tallyfile /dev/fd/0 <&-|open: No such file or directory\nstatus 1\n
tallyfile /proc/self/fd/0, input closed|dev /usr/bin/tallyfile /proc/self/fd/0 <&-|open: No such file or directory\nstatus 1\n
tallyfile /proc/thread-self/fd/0, input closed|dev /usr/bin/tallyfile /proc/thread-self/fd/0 <&-|open: No such file or directory\nstatus 1\n
tallyfile, a link to /dev/stdin, input closed|dev /usr/bin/tallyfile /tmp/in <&-|open: No such file or directory\nstatus 1\n
tallyfile, a relative link to /dev/stdin, input closed|dev /usr/bin/tallyfile /tmp/d/rin <&-|open: No such file or directory\nstatus 1\n
tallyfile, a relative link whose folder and body together pass PATH_MAX, input closed|dev /usr/bin/tallyfile \$deep/in <&-|open: No such file or directory\nstatus 1\n
tallyfile, a link whose body and the path after it pass PATH_MAX, input closed|dev /usr/bin/tallyfile /tmp/L\$dots/0 <&-|open: No such file or directory\nstatus 1\n
tallyfile, 37 links in a row to /dev/stdin (with its own three, the 40 the kernel follows), input closed|dev /usr/bin/tallyfile /tmp/c37 <&-|open: No such file or directory\nstatus 1\n
tallyfile, links to /dev/fd nested 37 deep (with its own three, 40), input closed|dev /usr/bin/tallyfile /tmp/n37/0 <&-|open: No such file or directory\nstatus 1\n
tallyfile, a second proc's /proc/self/fd/0, input closed|dev /usr/bin/tallyfile /tmp/p2/self/fd/0 <&-|open: No such file or directory\nstatus 1\n
tallyfile, a second proc's /proc/thread-self/fd/0, input closed|dev /usr/bin/tallyfile /tmp/p2/thread-self/fd/0 <&-|open: No such file or directory\nstatus 1\n
tallyfile, a second proc's /proc/PID/fd/0, input closed|sh -c 'exec <&- && exec dev /usr/bin/tallyfile /tmp/p2/\$\$/fd/0'|open: No such file or directory\nstatus 1\n
tallyfile, a second proc's /proc/self/task/TID/fd/0, input closed|sh -c 'exec <&- && exec dev /usr/bin/tallyfile /tmp/p2/self/task/\$\$/fd/0'|open: No such file or directory\nstatus 1\n
tallyfile /proc/PID/task/TID/fd/0, input closed|sh -c 'exec <&- && exec dev /usr/bin/tallyfile /proc/\$\$/task/\$\$/fd/0'|open: No such file or directory\nstatus 1\n
tallyfile, a link to a second proc's descriptor folder, input closed|dev /usr/bin/tallyfile /tmp/p2fd/0 <&-|open: No such file or directory\nstatus 1\n
blockdiff, a second proc's /proc/self/fd/0 second, input closed|dev /usr/bin/blockdiff /tmp/abc 0 /tmp/p2/self/fd/0 0 <&-|open: No such file or directory\nstatus 1\n
tallyfile /dev/stdout, output closed: no sum, no answer|dev /usr/bin/tallyfile /dev/stdout >&-|open: No such file or directory\nstatus 1\n
blockdiff /dev/stdin, input closed|dev /usr/bin/blockdiff /dev/stdin 0 /dev/null 0 <&-|open: No such file or directory\nstatus 1\n
blockdiff /dev/stdin second, input closed|dev /usr/bin/blockdiff /dev/null 0 /dev/stdin 0 <&-|open: No such file or directory\nstatus 1\n
blockdiff /dev/stdout, output closed|dev /usr/bin/blockdiff /dev/stdout 0 /dev/null 0 >&-|open: No such file or directory\nstatus 1\n
tallyfile /dev/stdin, input given|dev /usr/bin/tallyfile /dev/stdin < /tmp/abc|294\nstatus 0\n
tallyfile /dev/stdin, error closed: the input given|dev /usr/bin/tallyfile /dev/stdin < /tmp/abc 2>&-|294\nstatus 0\n
tallyfile /dev/fd/2, input closed: the error given|dev /usr/bin/tallyfile /dev/fd/2 <&- 2< /tmp/abc|294\nstatus 0\n
tallyfile, a file named 0, input closed|cd /tmp/d && dev /usr/bin/tallyfile 0 <&-|294\nstatus 0\n
tallyfile, a relative link to a file named 0, input closed|dev /usr/bin/tallyfile /tmp/d/rel <&-|294\nstatus 0\n
tallyfile /proc/\$PPID/fd/0, input closed: the parent's input|exec < /tmp/abc && sh -c 'exec <&- && exec dev /usr/bin/tallyfile /proc/\$PPID/fd/0'|294\nstatus 0\n
tallyfile, a second proc's /proc/self/fd/0, error closed: the input given|dev /usr/bin/tallyfile /tmp/p2/self/fd/0 < /tmp/abc 2>&-|294\nstatus 0\n
tallyfile, a second proc's /proc/PPID/fd/0, input closed: the parent's input|exec < /tmp/abc && sh -c 'exec <&- && exec dev /usr/bin/tallyfile /tmp/p2/\$PPID/fd/0'|294\nstatus 0\n
tallyfile /dev/null, input closed|dev /usr/bin/tallyfile /dev/null <&-|0\nstatus 0\n
blockdiff /dev/fd/0, input given: it differs|dev /usr/bin/blockdiff /dev/fd/0 0 /tmp/abd 0 < /tmp/abc|status 1\n
blockdiff /dev/fd/0, output closed: the input given differs|dev /usr/bin/blockdiff /dev/fd/0 0 /tmp/abd 0 < /tmp/abc >&-|status 1\n
EOF

# Out of descriptors: a check that cannot make the opens it needs fails with that
# error, and never opens the path unchecked (a closed input would read as an empty
# file, "0"). Each limit from 4 up, set for the tool alone (the shell's own opens made):
# below some limit "Too many open files", from it on the answer, and nothing else.
# The low descriptors the sandbox inherited (from the test's runner) are closed first:
# the emulator needs one free to start at all.
# Rows: name|redirections|arguments|the answer|the failure ("~" for a line feed).
emfile='open: Too many open files~status 1'
enoent='open: No such file or directory~status 1'
while IFS='|' read -r name redirect args answer short; do
  sim sh "printf abc > /tmp/abc && mkdir /tmp/p2 && /run/host/usr/bin/mount -t proc proc /tmp/p2 &&
    exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- &&
    for n in \$(seq 4 24); do
      echo limit \$n; (exec $redirect; ulimit -n \$n; exec \$SIMDEV_EMU $args) 2>&1; echo status \$?
    done" 2>&1 | awk 'NR > 1 && /^limit [0-9]+$/ { print line } /^limit [0-9]+$/ { line = $2 " "; next }
      { line = line $0 (/^status [0-9]+$/ ? "" : "~") } END { print line }' > "$TESTDIR/limits"
  from=$(awk -v a="$answer" 'substr($0, index($0, " ") + 1) == a { print $1; exit }' "$TESTDIR/limits")
  want=$(for n in $(seq 4 24); do if [ "$n" -lt "${from:-4}" ]; then echo "$n $short"; else echo "$n $answer"; fi; done)
  testing "$name, a descriptor limit from 4 up" "cat '$TESTDIR/limits'" "$want\n"
done <<EOF
tallyfile /dev/stdin, input closed|<&-|/usr/bin/tallyfile /dev/stdin|$enoent|$emfile
tallyfile, a second proc's /proc/self/fd/0, input closed|<&-|/usr/bin/tallyfile /tmp/p2/self/fd/0|$enoent|$emfile
blockdiff /dev/stdin second, input closed|<&-|/usr/bin/blockdiff /tmp/abc 0 /dev/stdin 0|$enoent|$emfile
tallyfile /dev/stdin, input given|< /tmp/abc|/usr/bin/tallyfile /dev/stdin|294~status 0|$emfile
tallyfile /dev/stdin, input given, error closed: the check made|< /tmp/abc 2>&-|/usr/bin/tallyfile /dev/stdin|294~status 0|status 1
EOF

# A process in a PID namespace of its own, with the /proc of the one it was started
# from: that /proc numbers the process otherwise than the process itself does.
if sim sh 'unshare -pf true' > /dev/null 2>&1; then
  testing "tallyfile /dev/stdin in a PID namespace of its own, input closed" \
    'sim sh "unshare -pf dev /usr/bin/tallyfile /dev/stdin <&-; echo status \$?" 2>&1' \
    "open: No such file or directory\nstatus 1\n"
else
  echo "SKIP: tallyfile /dev/stdin in a PID namespace of its own (unshare -pf is refused here)"
fi
finish
