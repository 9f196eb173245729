# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# vmdev/kernel.sh and its cache, interrupted at a chosen point, with stand-ins for the
# kernel's build (make, the package tools, dtc; tests/lib/interrupt.sh) and a private
# cache: the build's processes end with it and the lock is free before its folder goes;
# no process it started holds the lock; the folders that builds killed outright left
# are removed by the next build, for its own key and for any key nobody is building.
. "$HH_SOURCE/tests/lib/testlib.sh"
. "$HH_SOURCE/tests/lib/interrupt.sh"
private_tree scripts vmdev integration
standins make apt-get dpkg-deb dtc
kernel=(bash "$SRC/vmdev/kernel.sh")
cache=$XDG_CACHE_HOME/handheld-userland

# The first build, whole: its key and folder.
testing "a build: it prints its folder" "${kernel[*]} 2> $TESTDIR/k.err | sed 's|^$cache/kernel-[0-9a-f]\{16\}\$|folder|'" "folder\n"
dir=$("${kernel[@]}")
key=${dir##*/kernel-}
lock=$cache/kernel-$key.lock
check "a build: zImage, board.dtb, the module tree" eval '[ -f "$dir/zImage" ] && [ -f "$dir/board.dtb" ] && [ -f "$dir/build/Module.symvers" ]'
testing "a build: make does not hold the lock" "grep '^make: lock' $STANDIN/log" "make: lock descriptors 0\n"
testing "a build: no temporary folder left" "ls -A $cache | grep '^\\.kernel-'" ""

# Interrupted while make compiles: signal|status
while IFS='|' read -r sig code; do
  rm -rf "$dir"
  block make
  start kernel "${kernel[@]}"
  await make
  interrupt "$sig"
  ended
  unblock make
  testing "SIG$sig while make compiles: status, what it says" "echo $STATUS; grep interrupted $TESTDIR/kernel.err" \
    "$code\nkernel: interrupted by SIG$sig\n"
  nothing_running "SIG$sig while make compiles: make and its compiler"
  testing "SIG$sig while make compiles: its temporary folder removed, no cache" "ls -A $cache | grep -v '\\.lock\$'" ""
  check "SIG$sig while make compiles: the lock free" flock -n "$lock" true
done <<'EOF'
INT|130
TERM|143
EOF

# Killed outright while make compiles: make ends with it (it is told when its parent
# dies); the folder stays until the next build holds the lock.
block make
start kernel "${kernel[@]}"
await make
interrupt KILL
ended
unblock make
all_ended
check "SIGKILL while make compiles: the lock free once make has ended" flock -n "$lock" true
left=$(ls -d "$cache"/.kernel-"$key".* 2>/dev/null)
check "SIGKILL while make compiles: its temporary folder left" [ -n "$left" ]
# Other keys' folders: one nobody builds (its lock free), one being built (held here).
mkdir -p "$cache/.kernel-0123456789abcdef.AAAAAA" "$cache/.kernel-fedcba9876543210.BBBBBB"
exec {held}>> "$cache/kernel-fedcba9876543210.lock"
flock -n "$held"
testing "the next build: it says what it removed" "${kernel[*]} 2>&1 >/dev/null | grep removed | sed 's|$cache/||'" \
  "kernel: removed .kernel-0123456789abcdef.AAAAAA, left by an interrupted build\nkernel: removed ${left#$cache/}, left by an interrupted build\n"
check "the next build: the cache whole" eval '[ -f "$dir/zImage" ] && [ -f "$dir/build/Module.symvers" ]'
testing "the next build: only the folder of the key being built is left" "ls -A $cache | grep '^\\.kernel-'" \
  ".kernel-fedcba9876543210.BBBBBB\n"
exec {held}>&-

# Waiting for the lock (a build beside it holds it), interrupted: it ends at once, the
# other build's lock untouched.
rm -rf "$dir"
exec {held}>> "$lock"
flock -n "$held"
standins flock
mark flock
start waiter "${kernel[@]}"
await flock
interrupt TERM
ended
unblock flock
testing "SIGTERM while waiting for the lock: status, what it says" "echo $STATUS; grep -e waiting -e interrupted $TESTDIR/waiter.err" \
  "143\nkernel: waiting for the build running beside this one\nkernel: interrupted by SIGTERM\n"
nothing_running "SIGTERM while waiting for the lock"
check "SIGTERM while waiting for the lock: the lock still the other build's" eval '! flock -n "$lock" true'
exec {held}>&-
finish
