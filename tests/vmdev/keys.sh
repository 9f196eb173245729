# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# What the booted device is made of is keyed by its contents, never by file times: a
# helper's source, the blank card's recipe and the release tarball, each changed with
# an old time (as cp -p or tar -x leave it), are picked up; the release the booted tests
# pack (booted.sh) is packed again when what the build installs changes, and a packing
# that fails fails the test, with no key written and nothing left to boot. And vmdev
# says what is missing and how to make it. Stand-ins for qemu and the kernel's build
# (tests/lib/interrupt.sh): no boot and no real build.
. "$HH_SOURCE/tests/lib/testlib.sh"
. "$HH_SOURCE/tests/lib/interrupt.sh"
private_tree scripts vmdev simdev tests cmake integration
guest_inputs
standins qemu-system-arm fdtput arm-linux-gnueabi-gcc
state=$TESTDIR/state
vm=(bash "$SRC/vmdev/vmdev" -b "$BUILD" -s "$state" -t "$TARBALL" -l "$LIBC")
OLD=@1000000000  # a time older than anything a run makes

# No release tarball: what is missing, and how to make it.
mkdir -p "$TESTDIR/empty"
testing "no release tarball in BUILD: says what is missing and how to make it" \
  'bash "$SRC/vmdev/vmdev" -b "$TESTDIR/empty" -s "$state" -l "$LIBC" sh true 2>&1; echo "status $?"' \
  "vmdev: no release tarball handheld-userland-*-armv5te.tar.gz in $TESTDIR/empty (make it: cmake --build --preset device --target package; or give one with -t TARBALL)\nstatus 2\n"
testing "a release tarball given that is not there: says so" \
  'bash "$SRC/vmdev/vmdev" -b "$BUILD" -s "$state" -t "$TESTDIR/none.tar.gz" -l "$LIBC" sh true 2>&1; echo "status $?"' \
  "vmdev: no release tarball $TESTDIR/none.tar.gz (make it: cmake --build --preset device --target package)\nstatus 2\n"

# a_run NAME: a whole run, the stand-in device powering off at once; the stand-ins' log
# then holds its calls.
vm_run() { "${vm[@]}" sh true 2>&1; echo "status $?"; }
a_run() {
  : > "$STANDIN/log"
  testing "$1: the run succeeds" vm_run "booted\nstatus 0\n"
}
listing() { cpio -it --quiet < "$BUILD/vmdev/base.cpio"; }
compiled() { grep '^arm-linux-gnueabi-gcc ' "$STANDIN/log" | awk '{ print $NF }' | sed 's|.*/||'; }

a_run "first run"
check "first run: every helper compiled" [ "$(compiled | wc -l)" = 9 ]
a_run "nothing changed"
testing "nothing changed: no helper compiled again" compiled ""
# A helper's source edited, its time then set back.
printf '/* edited */\n' >> "$SRC/vmdev/guest/await.c"
touch -d "$OLD" "$SRC/vmdev/guest/await.c"
a_run "a helper edited with an old time"
testing "a helper edited with an old time: it alone compiled again" compiled "await.c\n"

# The release tarball changed with an old time: the image holds the new one.
echo "hello 2" > "$TESTDIR/release/usr/bin/hello-2"
tar -C "$TESTDIR/release" -czf "$TARBALL" usr
touch -d "$OLD" "$TARBALL"
a_run "a new release with an old time"
check "a new release with an old time: in the image" eval 'listing | grep -qx usr/bin/hello-2'

# The card's text changed, vmdev's time set back: a state folder without a card gets
# the new one.
sed -i 's/"a card of the simulated handheld"/"a card of the simulated handheld, remade"/' "$SRC/vmdev/vmdev"
touch -d "$OLD" "$SRC/vmdev/vmdev"
rm "$state/sd.img"
a_run "the card's text changed"
testing "the card's text changed: the new card has it" 'mtype -i "$state/sd.img@@1M" ::README.TXT' \
  "a card of the simulated handheld, remade\n"

# The release the booted tests pack, from a small build of its own: one program, whose
# source is edited with an old time. Each booted_start is a test of its own, as in the
# booted tests (its own temporary folder, its own installed tree).
proj=$TESTDIR/proj hb=$TESTDIR/hhbuild rel=$TESTDIR/hhbuild/vmdev/release
mkdir -p "$proj" "$hb" "$TESTDIR/tmp"
printf 'cmake_minimum_required(VERSION 3.16)\nproject(p NONE)\ninstall(PROGRAMS hello DESTINATION bin COMPONENT Runtime)\n' \
  > "$proj/CMakeLists.txt"
# program VERSION: the program, an ELF (the bill of materials reads each with readelf)
# that ends with VERSION.
program() { { cat /usr/bin/true; echo "$1"; } > "$proj/hello"; chmod +x "$proj/hello"; touch -d "$OLD" "$proj/hello"; }
program v1
cmake -S "$proj" -B "$TESTDIR/projbuild" > /dev/null
cp "$HH_BUILD/simdev.env" "$hb/"
printf 'name\thandheld-userland\nversion\t0\ntarget\tarmv5te\nsource\t%s\nbuild\t%s\n' "$proj" "$TESTDIR/projbuild" \
  > "$hb/release.manifest"
# booted EPOCH: booted_start with SOURCE_DATE_EPOCH=EPOCH; its output, then its status.
booted() {
  env HH_BUILD="$hb" HH_SOURCE="$SRC" SIMDEV="$SRC/simdev/simdev" TMPDIR="$TESTDIR/tmp" SOURCE_DATE_EPOCH="$1" HH_SEED=0 \
    bash -c '. "$HH_SOURCE/tests/vmdev/booted.sh"; booted_start vmdev_keys && finish' 2> "$TESTDIR/booted.err"
  echo "status $?"
}
tarball=$rel/handheld-userland-0-armv5te.tar.gz
packed="release $tarball, C library $SRC/build/sysroot/usr/arm-linux-gnueabi/lib\n0 passed, 0 failed\nstatus 0\n"
in_release() { tar -xOzf "$tarball" usr/bin/hello | tail -c 3; }
testing "release: packed for the first boot" 'booted 1' "$packed"
testing "release: the program in it" in_release "v1\n"
inode=$(stat -c %i "$tarball")
testing "release: nothing changed" 'booted 1' "$packed"
check "release: nothing changed: not packed again" [ "$(stat -c %i "$tarball")" = "$inode" ]
program v2
testing "release: the program edited with an old time" 'booted 1' "$packed"
testing "release: the program edited with an old time: the new one in it" in_release "v2\n"
# The packing fails (a bad SOURCE_DATE_EPOCH): the test fails there, before any boot,
# and a later one packs again.
program v3
testing "release: the packing fails: the test fails, before any boot" 'booted x' \
  "FAIL: the release packed for the booted device (cmake/release.sh: status 1)\nseed: HH_SEED=0\n0 passed, 1 failed\nstatus 1\n"
check "release: the packing fails: no key written" [ ! -e "$rel/key" ]
check "release: the packing fails: no tarball left to boot" eval '! ls "$rel" | grep -q "tar\.gz$"'
testing "release: after a failed packing: packed again" 'booted 1' "$packed"
testing "release: after a failed packing: the new program in it" in_release "v3\n"
check "release: after a failed packing: a key" [ -s "$rel/key" ]
finish
