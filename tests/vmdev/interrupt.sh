# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# vmdev and the booted test, interrupted at a chosen point (stand-ins for qemu, cpio and
# mkfs.vfat say when they are there, tests/lib/interrupt.sh): Ctrl-C or SIGTERM ends
# qemu and the run at once, saying so, with nothing left running; a run killed outright
# while it writes the image or the card leaves nothing that the next run takes for whole.
. "$HH_SOURCE/tests/lib/testlib.sh"
. "$HH_SOURCE/tests/lib/interrupt.sh"
private_tree scripts vmdev simdev tests cmake integration
guest_inputs
standins qemu-system-arm fdtput arm-linux-gnueabi-gcc cpio mkfs.vfat
state=$TESTDIR/state
vm=(bash "$SRC/vmdev/vmdev" -b "$BUILD" -s "$state" -t "$TARBALL" -l "$LIBC")
# The image and the new card are the build's, shared by every run on it; the card in use
# is the state folder's.
img=$BUILD/vmdev base=$img/base.cpio

# listing ARCHIVE: the names in the image's first archive; fails unless it is whole.
listing() { PATH=$STANDIN_PATH cpio -it --quiet < "$1"; }
# member ARCHIVE NAME: one file of it.
member() { PATH=$STANDIN_PATH cpio -i --quiet --to-stdout "$2" < "$1"; }
# release N: a new release tarball, with usr/bin/hello-N in it.
release() {
  echo "hello $1" > "$TESTDIR/release/usr/bin/hello-$1"
  tar -C "$TESTDIR/release" -czf "$TARBALL" usr
}
# a_run NAME: a whole run, the stand-in device powering off at once.
a_run() {
  : > "$STANDIN/log"
  testing "$1: the run succeeds" "${vm[*]} sh true 2>&1; echo \"status \$?\"" "booted\nstatus 0\n"
  check "$1: qemu was given a whole image" grep -qx "qemu: initrd whole" "$STANDIN/log"
  check "$1: nothing half made left in the state folder or the build's" [ -z "$(ls "$state" "$img" | grep '\.part\.')" ]
}

a_run "first run"
check "first run: the image" eval 'listing "$base" > /dev/null'
check "first run: the card's FAT, with its README" eval 'mdir -b -i "$state/sd.img@@1M" ::README.TXT > /dev/null'

# Interrupted while qemu runs: signal|status
while IFS='|' read -r sig code; do
  : > "$STANDIN/log"
  block qemu
  start vm "${vm[@]}" sh true
  await qemu
  interrupt "$sig"
  ended
  unblock qemu
  testing "SIG$sig while qemu runs: status" "echo $STATUS" "$code\n"
  testing "SIG$sig while qemu runs: it says so, and stops there" "cat $TESTDIR/vm.err $TESTDIR/vm.out" \
    "vmdev: interrupted by SIG$sig\n"
  check "SIG$sig while qemu runs: qemu ended by it" grep -qx "qemu: terminating on signal" "$STANDIN/log"
  nothing_running "SIG$sig while qemu runs"
done <<'EOF'
INT|130
TERM|143
HUP|129
EOF

# A qemu that stays up after the device's reboot (it has nothing to flush: vmdev/README.md)
# is ended 5 s after it, and the run fails saying so.
: > "$STANDIN/log"
: > "$STANDIN/linger"
testing "qemu up after the device's reboot: the run fails, saying so" "${vm[*]} sh true 2>&1; echo \"status \$?\"" \
  "vmdev: qemu stayed up 5 s after the device's last word (reboot: Restarting system) with no flush of the card to wait for (vmdev/README.md, \"The lingering qemu\"); ended\nstatus 125\n"
check "qemu up after the device's reboot: ended by a signal" grep -qx "qemu: terminating on signal" "$STANDIN/log"
rm "$STANDIN/linger"
# What kept it up: its flush of the card to the host's disk as it ended, seconds on a busy
# disk. The card is given to it with flushes left out.
check "qemu is given the card without flushes to the host's disk" \
  grep -Eq -- "^qemu-system-arm .* -drive file=[^ ]*,cache=unsafe( |$)" "$STANDIN/log"
nothing_running "qemu up after the device's reboot"

# The image made again for a new release, interrupted while cpio writes it.
key=$(cat "$base.key")
release 2
block cpio
start vm "${vm[@]}" sh true
await cpio
interrupt TERM
ended
unblock cpio
testing "SIGTERM while the image is written: status, what it says" "echo $STATUS; cat $TESTDIR/vm.err" \
  "143\nvmdev: interrupted by SIGTERM\n"
nothing_running "SIGTERM while the image is written"
check "SIGTERM while the image is written: the old image kept, whole, with its key" \
  eval 'listing "$base" | grep -qx usr/bin/hello && ! listing "$base" | grep -q hello-2 && [ "$(cat "$base.key")" = "$key" ]'
a_run "after SIGTERM while the image was written"
check "after SIGTERM while the image was written: the new release in the image" eval 'listing "$base" | grep -qx usr/bin/hello-2'

# Killed outright while cpio writes the image (ctest's timeout, a crash): the part
# written stays, under a name that no run takes for the image.
release 3
block cpio
start vm "${vm[@]}" sh true
await cpio
interrupt KILL
ended
go cpio
all_ended
unblock cpio
check "SIGKILL while the image is written: a part left" [ -n "$(ls "$img" | grep 'base\.cpio\.part\.')" ]
a_run "after SIGKILL while the image was written"
check "after SIGKILL while the image was written: the new release in the image" eval 'listing "$base" | grep -qx usr/bin/hello-3'

# Killed outright while the new card is made (once for each recipe, then copied).
rm -f "$state/sd.img" "$img/card.img"
block mkfs.vfat
start vm "${vm[@]}" sh true
await mkfs.vfat
interrupt KILL
ended
go mkfs.vfat
all_ended
unblock mkfs.vfat
check "SIGKILL while the card is made: no card" eval '[ ! -e "$state/sd.img" ] && [ ! -e "$img/card.img" ]'
a_run "after SIGKILL while the card was made"
check "after SIGKILL while the card was made: the card's FAT, with its README" eval 'mdir -b -i "$state/sd.img@@1M" ::README.TXT > /dev/null'

# The guest's packages are inputs of the image: a new version remakes it.
debs=$SRC/build/vmdev-debs/armel
key=$(cat "$base.key")
sed -i 's/busybox-static=1/busybox-static=2/' "$debs/.debs"
a_run "a new package set"
check "a new package set: a new key" [ "$(cat "$base.key")" != "$key" ]
echo "bin/busybox 2" > "$debs/bin/busybox"
a_run "a new busybox"
testing "a new busybox: in the image" "member $base bin/busybox" "bin/busybox 2\n"

# Each booted test, interrupted in its first boot (a private build folder with the
# real build's environment and release list; its own temporary folder): the helper's
# by Ctrl-C and SIGTERM, the others by one of them (the same handling, booted.sh).
# Rows: the CTest test|its script and argument|the signal|the status.
hb=$TESTDIR/hhbuild
mkdir -p "$hb/tests/imgcheck" "$TESTDIR/tmp"
cp "$HH_BUILD/simdev.env" "$HH_BUILD/release.manifest" "$hb/"
while IFS='|' read -r test script sig code; do
  set -- $script
  block qemu
  start booted env HH_BUILD="$hb" HH_SOURCE="$SRC" SIMDEV="$SRC/simdev/simdev" TMPDIR="$TESTDIR/tmp" \
    bash "$SRC/tests/vmdev/$1.sh" "${@:2}"
  await qemu
  interrupt "$sig"
  ended
  unblock qemu
  name="booted test $test, SIG$sig in its first boot"
  testing "$name: status" "echo $STATUS" "$code\n"
  check "$name: it says so" grep -qx "$test: interrupted by SIG$sig" "$TESTDIR/booted.err"
  check "$name: no verdict" eval '! grep -q "passed" "$TESTDIR/booted.out"'
  nothing_running "$name"
  check "$name: its temporary folder removed" [ -z "$(ls "$TESTDIR/tmp")" ]
done <<'EOF'
vmdev_booted_helper|helper|INT|130
vmdev_booted_helper|helper|TERM|143
vmdev_booted_listener|listener|TERM|143
vmdev_booted_power_cuts|power_cuts helper|INT|130
vmdev_booted_power_cuts_listener|power_cuts listener|TERM|143
EOF
finish
