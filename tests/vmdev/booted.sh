# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# What the booted tests share (the release tarball in a real ARM Linux kernel, vmdev,
# with the stand-in drivers as a kernel module). Each booted test is a CTest test of its
# own with its own state folder and card, so that two run at once: helper.sh (the cases
# under the kernel's helper), listener.sh (under hotplugd), power_cuts.sh. Sourced first:
#
#   booted_start NAME   from here on Ctrl-C or SIGTERM ends the boot under way and the
#                       test at once, saying NAME; sets VM, the vmdev command on this
#                       build's release with the device's C library. The release is
#                       packed into BUILD/vmdev/release once for the booted tests (a
#                       tarball the package target left may be older than the build),
#                       and again when the release list or a file it names is newer.
#   boot WHAT [vmdev option...] SCRIPT
#                       one boot on $STATE running SCRIPT (status in $BOOT_STATUS, the
#                       results in $STATE/out). A boot that brings nothing back or hangs
#                       fails the case WHAT, with the last case the device began and
#                       its console (vmdev shows it).
. "$HH_SOURCE/tests/lib/testlib.sh"
VMDEV=$HH_SOURCE/vmdev/vmdev
. "$HH_SOURCE/scripts/interrupt-lib.sh"

booted_start() {
  on_interrupt "$1"
  local rel=$HH_BUILD/vmdev/release manifest=$HH_BUILD/release.manifest tarball kind mode dest built
  local libc=$HH_SOURCE/build/sysroot/usr/arm-linux-gnueabi/lib
  mkdir -p "$rel"
  # Two booted tests at once take turns; the second finds the first one's.
  exec 8> "$rel/.lock"
  interruptible flock 8
  tarball=$(ls -t "$rel"/handheld-userland-*-armv5te.tar.gz 2>/dev/null | head -1)
  local stale=no
  if [ -z "$tarball" ] || [ "$manifest" -nt "$tarball" ]; then stale=yes; fi
  while IFS=$'\t' read -r kind mode dest built; do
    [ "$kind" = file ] && [ "$built" -nt "$tarball" ] && stale=yes
  done < "$manifest"
  if [ $stale = yes ]; then
    interruptible bash "$HH_SOURCE/cmake/release.sh" "$manifest" "$rel" 8>&-
    tarball=$(ls -t "$rel"/handheld-userland-*-armv5te.tar.gz | head -1)
  fi
  exec 8>&-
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
