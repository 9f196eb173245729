# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# sdmgr in the simulated device: what it logs, prints and runs, for each command line,
# mount table, card device node, state of /proc and of the mount point.
. "$HH_SOURCE/tests/lib/testlib.sh"
LOG_PROGRAM=sdmgr

# run_sdmgr SETUP ARGS [simdev option...]: a fresh journal, SETUP (shell lines run inside
# the device first), then "sdmgr ARGS". Prints sdmgr's standard output, "status N", then
# the journal: log lines of sdmgr at LOG_INFO become "log MESSAGE", any other record
# (commands run, sync calls, other log lines) is kept as it is.
run_sdmgr() {
  local setup=$1 args=$2
  shift 2
  mkdir -p "$STATE" && : > "$STATE/journal"
  sim "$@" sh "$setup
dev /usr/bin/sdmgr $args; echo \"status \$?\""
  journal | sed 's/^log <14>[A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]\{8\} sdmgr: /log /'
}

opts='-t vfat -o iocharset=utf8,noatime,async'
start='log main()\nlog main() cmd=0\nlog main() cmd=CMD_MOUNT\nlog Mount(dev=0)\nlog CheckMount(dev=0)\n'
# A mount run that finds the card in the table; one that mounts NODE; one that finds no node.
mounted="status 0\n${start}log mount=0\n"
mounts() { echo "Mount device...\nstatus 0\n${start}log mount=1\nrun mount [$opts $1 /mnt/sd]${2-}\n"; }
nonode="Mount device...\nstatus 0\n${start}log mount=1\n"
umounts='status 0\nlog main()\nlog main() cmd=1\nsync\nrun umount [/mnt/sd]\n'
nothing='status 0\nlog main()\nlog main() cmd=2\n'

# Command words: compared whole and case-sensitively; the last one decides.
while IFS='|' read -r name args want; do
  case $want in
    none) want=$nothing ;;
    mount) want=$nonode ;;
    umount) want=$umounts ;;
  esac
  testing "arguments: $name" 'run_sdmgr "" "$args"' "$want"
done <<'CASES'
none||none
unrelated words|start sd card|none
upper case|MOUNT UMOUNT|none
capitalised|Mount Umount|none
leading dash|-mount --umount|none
longer words|mounts umount2 remount|none
trailing space|"mount " "umount "|none
empty argument|""|none
mount|mount|mount
umount|umount|umount
mount then umount|mount umount|umount
umount then mount|umount mount|mount
words around mount|a mount b|mount
words between, umount last|x mount y umount z|umount
words between, mount last|umount -v MOUNT mount --now|mount
mount twice|mount mount|mount
CASES

# The mount table: a line naming the card at its start means mounted, whatever the
# mount point; a tmpfs over /proc holds the table. P99 is 99 characters of another
# device's line, so what follows it is the 100th character of that line. The tmpfs
# keeps the real /proc/self, where a sanitized build reads its options: without its
# own /proc/PID the leak checker cannot work, and is turned off.
P99=$(printf '/dev/sda1 /mnt/%084d' 0)
P250=$(printf '/dev/sda2 /media/%0233d' 0)
table_setup='touch /dev/mmcblk0p1
/run/host/usr/bin/mount -t tmpfs tab /proc && printf %s "$TABLE" > /proc/mounts && ln -s /sim/proc/self /proc/self'
while IFS='|' read -r name fmt want; do
  table=$(printf '%b' "$fmt"; echo x)
  table=${table%x}
  [ "$want" = 0 ] && want=$mounted || want=$(mounts /dev/mmcblk0p1)
  testing "mount table: $name" 'run_sdmgr "$table_setup" mount -e "TABLE=$table" --no-leak-check' "$want"
done <<CASES
mmcblk0p1 on the first line|/dev/mmcblk0p1 /mnt/sd vfat rw 0 0\nproc /proc proc rw 0 0\n|0
mmcsd on the last line|proc /proc proc rw 0 0\n/dev/mmcsd/disc0/part1 /mnt/sd vfat rw 0 0\n|0
discs on the last line, no final newline|proc /proc proc rw 0 0\n/dev/discs/disc0/part1 /mnt/sd vfat rw 0 0|0
mmcblk0p1 alone, no final newline|/dev/mmcblk0p1 /mnt/sd vfat rw 0 0|0
partition 12 mounted elsewhere|proc /proc proc rw 0 0\n/dev/mmcblk0p12 /media/b vfat rw 0 0\n|0
another device under mmcsd|/dev/mmcsd/disc1/part3 /media/c ext2 rw 0 0\n|0
another device on /mnt/sd|/dev/sda1 /mnt/sd vfat rw 0 0\n|1
card name past a line's start|tmpfs /dev/mmcblk0p1 tmpfs rw 0 0\n|1
whole card and partition 2|/dev/mmcblk0 /a vfat rw 0 0\n/dev/mmcblk0p2 /b vfat rw 0 0\n|1
empty table||1
card name as the 100th character of a long line|${P99}/dev/mmcblk0p1 vfat rw 0 0\nproc /proc proc rw 0 0\n|1
card name as the 199th character of a long line|${P99}${P99}/dev/mmcsd/disc0/part1 vfat rw 0 0\n|1
card line after a line of 99 characters|${P99}\n/dev/mmcblk0p1 /mnt/sd vfat rw 0 0\n|0
card line after a line of 250 characters|${P250}\n/dev/discs/disc0/part1 /mnt/sd vfat rw 0 0\n|0
CASES

# The card's device nodes: the first present one is mounted, from /usr/velmo; a link
# counts even when it leads nowhere.
while IFS='|' read -r name setup want; do
  [ "$want" = none ] && want=$nonode || want=$(mounts "$want" ' PWD=/usr/velmo')
  testing "device node: $name" 'run_sdmgr "$setup" mount -c "env PWD"' "$want"
done <<'CASES'
mmcblk0p1 alone|touch /dev/mmcblk0p1|/dev/mmcblk0p1
mmcsd alone|mkdir -p /dev/mmcsd/disc0 && touch /dev/mmcsd/disc0/part1|/dev/mmcsd/disc0/part1
discs alone|mkdir -p /dev/discs/disc0 && touch /dev/discs/disc0/part1|/dev/discs/disc0/part1
mmcblk0p1 and mmcsd|touch /dev/mmcblk0p1 && mkdir -p /dev/mmcsd/disc0 && touch /dev/mmcsd/disc0/part1|/dev/mmcblk0p1
mmcsd and discs|mkdir -p /dev/mmcsd/disc0 /dev/discs/disc0 && touch /dev/mmcsd/disc0/part1 /dev/discs/disc0/part1|/dev/mmcsd/disc0/part1
dangling link before a present node|ln -s /nowhere /dev/mmcblk0p1 && mkdir -p /dev/discs/disc0 && touch /dev/discs/disc0/part1|/dev/mmcblk0p1
dangling link alone, last in order|mkdir -p /dev/discs/disc0 && ln -s /nowhere /dev/discs/disc0/part1|/dev/discs/disc0/part1
none|:|none
other names only|touch /dev/mmcblk0 /dev/mmcblk0p2 /dev/sda1 && mkdir -p /dev/mmcsd/disc1 && touch /dev/mmcsd/disc1/part1|none
CASES

# The real mount table: mounted once, found mounted, unmounted, mounted again.
p1=/dev/mmcblk0p1
testing "mount, mount again, umount, mount: the real table decides" \
  'run_sdmgr "touch $p1; for c in mount mount umount; do dev /usr/bin/sdmgr \$c; done" mount' \
  "Mount device...\nMount device...\nstatus 0\n${start}log mount=1\nrun mount [$opts $p1 /mnt/sd]\n${start}log mount=0\nlog main()\nlog main() cmd=1\nsync\nrun umount [/mnt/sd]\n${start}log mount=1\nrun mount [$opts $p1 /mnt/sd]\n"
testing "umount when nothing is mounted: sync, then the command" 'run_sdmgr "" umount' "$umounts"
# sdmgr's status is kept aside while grep counts the table's lines for /mnt/sd.
testing "umount of a mounted card: status 0, and the mount table without it" \
  'run_sdmgr "touch $p1; dev /usr/bin/sdmgr mount >/dev/null" "umount; s=\$?; grep -c /mnt/sd /proc/mounts; (exit \$s)" | sed -n 1,2p' \
  "0\nstatus 0\n"

# No /proc: "mount /proc" once, then the table is read (here it shows the card).
testing "no /proc, card mounted: mount /proc, then the table says mounted" \
  'run_sdmgr "touch $p1; /run/host/usr/bin/mount -t tmpfs $p1 /mnt/sd" mount --no-proc' \
  "status 0\n${start}run mount [/proc]\nlog mount=0\n"
testing "no /proc, card not mounted: mount /proc, then the card" \
  'run_sdmgr "touch $p1" mount --no-proc' \
  "Mount device...\nstatus 0\n${start}run mount [/proc]\nlog mount=1\nrun mount [$opts $p1 /mnt/sd]\n"
# No place to mount /proc on: the table stays unreadable and counts as not mounted.
# A sanitized build's runtime cannot work without /proc at all: plain builds only.
if [ -n "${SIMDEV_SANITIZE:-}" ]; then
  echo "SKIP: no /proc and none to be had (the sanitizer's runtime needs /proc)"
else
  testing "no /proc and none to be had: mount /proc once, then the card" \
    'STATE=$TESTDIR/noproc run_sdmgr "rmdir /proc; touch $p1" mount --no-proc 2>/dev/null' \
    "Mount device...\nstatus 0\n${start}run mount [/proc]\nlog mount=1\nrun mount [$opts $p1 /mnt/sd]\n"
fi

# The mount point: a missing one is made, 0755 whatever the umask; a file or link in its
# place is logged and left as it is; the mount goes on in each case, under the caller's
# umask (vfat takes a mount's file modes from it: a umask of 0 makes the card's files
# writable by all). The mount stand-in is wrapped to write its umask to /mnt/umask.
# Each case has a root tree of its own.
mkdir_start='log main()\nlog main() cmd=0\nlog main() cmd=CMD_MOUNT\nlog main() Go to mkdir()!!!\nlog Mount(dev=0)\nlog CheckMount(dev=0)\n'
umask_mount='mv /usr/bin/mount /usr/bin/mount.sim && printf "#!/bin/sh\nm=\$(umask)\n(umask 022; echo \$m > /mnt/umask)\nexec /usr/bin/mount.sim \"\$@\"\n" > /usr/bin/mount && chmod 755 /usr/bin/mount'
while IFS='|' read -r place setup what after mask; do
  root=$TESTDIR/mp-$place/root
  testing "mount point $place: logged, mounted all the same" \
    'STATE=$TESTDIR/mp-$place run_sdmgr "umask 022; touch $p1; $umask_mount; $setup" mount 2>/dev/null' \
    "Mount device...\nstatus 0\n${mkdir_start}log mount=1\nrun mount [$opts $p1 /mnt/sd]\n"
  check "mount point $place: $what" eval "$after"
  testing "mount point $place: the mount runs under the caller's umask" 'cat "$root/mnt/umask"' "$mask\n"
done <<'CASES'
missing|rmdir /mnt/sd|made as a directory, mode 0755|[ -d "$root/mnt/sd" ] && [ ! -L "$root/mnt/sd" ] && [ "$(stat -c %a "$root/mnt/sd")" = 755 ]|0022
missing-umask077|rmdir /mnt/sd; umask 077|made with mode 0755 all the same|[ -d "$root/mnt/sd" ] && [ "$(stat -c %a "$root/mnt/sd")" = 755 ]|0077
missing-umask777|rmdir /mnt/sd; umask 777|made with mode 0755 all the same|[ -d "$root/mnt/sd" ] && [ "$(stat -c %a "$root/mnt/sd")" = 755 ]|0777
a file|rmdir /mnt/sd && echo keep > /mnt/sd|the file left as it was|[ -f "$root/mnt/sd" ] && [ "$(cat "$root/mnt/sd")" = keep ]|0022
a link to a directory|rmdir /mnt/sd && mkdir /mnt/card && ln -s card /mnt/sd|the link left as it was|[ "$(readlink "$root/mnt/sd")" = card ] && [ -d "$root/mnt/card" ]|0022
a dangling link|rmdir /mnt/sd && ln -s card /mnt/sd|nothing made where it leads|[ "$(readlink "$root/mnt/sd")" = card ] && [ ! -e "$root/mnt/card" ]|0022
CASES
# What the mount command prints comes after the progress line, on one pipe.
testing "progress line before the mount command's own output" \
  'STATE=$TESTDIR/order sim sh "touch $p1; rmdir /mnt/sd; touch /mnt/sd; dev /usr/bin/sdmgr mount 2>&1" | sed -n "1p;2s/..*/more/p"' \
  "Mount device...\nmore\n"
check "mount point present as a directory: no mkdir line" eval '! run_sdmgr "" mount | grep -q mkdir'
finish
