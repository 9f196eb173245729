# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# What the booted tests share (the release tarball in a real ARM Linux kernel, vmdev,
# with the stand-in drivers as a kernel module). Each booted test is a CTest test of its
# own with its own state folder and card, so that two run at once: helper.sh (the cases
# under the kernel's helper), listener.sh (under hotplugd), power_cuts.sh (two tests, the
# power cuts under each). Sourced first:
#
#   booted_start NAME   from here on Ctrl-C or SIGTERM ends the boot under way and the
#                       test at once, saying NAME; sets VM, the vmdev command on this
#                       build's release with the device's C library. The release is
#                       packed into BUILD/vmdev/release once for the booted tests (a
#                       tarball the package target left may be older than the build),
#                       and again when what the build installs has changed. A failed
#                       install or packing fails the test there, with no key written.
#   boot WHAT [vmdev option...] SCRIPT
#                       one boot on $STATE running SCRIPT (status in $BOOT_STATUS, the
#                       results in $STATE/out). A boot that brings nothing back or hangs
#                       fails the case WHAT, with the last case the device began and
#                       its console (vmdev shows it).
. "$HH_SOURCE/tests/lib/testlib.sh"
VMDEV=$HH_SOURCE/vmdev/vmdev
. "$HH_SOURCE/scripts/interrupt-lib.sh"

# booted_fail MESSAGE: fails the test at once, before any boot.
booted_fail() { fail "$1"; finish; exit 1; }

booted_start() {
  on_interrupt "$1"
  local rel=$HH_BUILD/vmdev/release manifest=$HH_BUILD/release.manifest key tarball rc=0
  local libc=$HH_SOURCE/build/sysroot/usr/arm-linux-gnueabi/lib
  local -a tarballs
  # The release holds what the build installs (cmake/release.sh): the sum of that, with
  # the release's recipe, says whether the release packed last is this build's.
  interruptible env DESTDIR="$TESTDIR/installed" cmake --install "$(awk -F'\t' '$1 == "build" { print $2 }' "$manifest")" \
    --prefix /usr --component Runtime --strip > /dev/null || booted_fail "the build installed for the release"
  key=$( { cat "$manifest" "$HH_SOURCE/cmake/release.sh"
           cd "$TESTDIR/installed" && find . -printf '%m %p\n' | LC_ALL=C sort && find . -type f | LC_ALL=C sort | xargs sha256sum; } |
         sha256sum | cut -c1-16)
  mkdir -p "$rel"
  # Two booted tests at once take turns; the second finds the first one's.
  exec 8> "$rel/.lock"
  interruptible flock 8
  tarballs=("$rel"/handheld-userland-*-armv5te.tar.gz)
  if [ ${#tarballs[@]} != 1 ] || [ ! -f "${tarballs[0]}" ] || [ "$(cat "$rel/key" 2>/dev/null)" != "$key" ]; then
    # What was packed before goes first: a packing that fails leaves nothing to boot,
    # and no key.
    rm -f "$rel/key" "$rel"/handheld-userland-*
    interruptible bash "$HH_SOURCE/cmake/release.sh" "$manifest" "$rel" 8>&- || rc=$?
    tarballs=("$rel"/handheld-userland-*-armv5te.tar.gz)
    [ $rc = 0 ] && [ ${#tarballs[@]} = 1 ] && [ -f "${tarballs[0]}" ] ||
      booted_fail "the release packed for the booted device (cmake/release.sh: status $rc)"
    echo "$key" > "$rel/key"
  fi
  exec 8>&-
  tarball=${tarballs[0]}
  echo "release $tarball, C library $libc"
  # A hung boot ends after 600 s (a loaded machine slows the emulated board a few times
  # over) with the console's last lines.
  VM=("$VMDEV" -b "$HH_BUILD" -s "$STATE" -t "$tarball" -l "$libc" --bound 600)
}

boot() {
  local what=$1
  shift
  BOOT_STATUS=0
  interruptible "${VM[@]}" "$@" || BOOT_STATUS=$?
  if [ "$BOOT_STATUS" = 125 ]; then
    fail "$what: the device brought nothing back (last case begun: $(grep -a '^cases: ' "$STATE/console" | tail -1 | tr -d '\r'))"
    return 1
  fi
}
