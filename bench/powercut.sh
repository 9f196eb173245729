#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The flush's promise, measured in the booted device: once the agent's child for a power
# event has ended, what was written before the event is on the card. For each event and
# size, a first cut at the child's end (its record) gives the time from the event to that
# end, T; then cuts at once after the event and at six points spread over T show from
# when the data is whole (for these the results go back to the host before the event,
# so that nothing but a sleep stands between the event and the cut). A row
# a boot, each on a new card: the cut's time after the event, the data, what fsck.vfat
# found beyond the dirty bit. Figures, not assertions: an emulated SD host is not the
# device's card.
# Run by hand: bench/powercut.sh [BUILD_DIR]   (default build/device, after the package target)
set -euo pipefail
HH_SOURCE=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$HH_SOURCE/build/device}" && pwd)
tarball=$(ls "$build"/handheld-userland-*-armv5te.tar.gz 2>/dev/null | head -1)
[ -n "$tarball" ] || { echo "powercut.sh: no release in $build; build the package target first" >&2; exit 2; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/powercut.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
STATE=$WORK/state
VM=("$HH_SOURCE/vmdev/vmdev" -b "$build" -s "$STATE" -t "$tarball" -l "$HH_SOURCE/build/sysroot/usr/arm-linux-gnueabi/lib" --bound 240)
. "$HH_SOURCE/scripts/interrupt-lib.sh"
on_interrupt powercut
. "$HH_SOURCE/tests/vmdev/cut.sh"

printf '%-8s %8s  %-34s %-6s %s\n' event bytes "cut after the event" data "fsck.vfat -n beyond the dirty bit"
for event in battery key; do
  for size in 300000 3000000; do
    power_cut "$event" end "$size"
    t=$(sed -n 's/^child end +\([0-9.]*\) s.*/\1/p' <<< "$cut_times")
    printf '%-8s %8s  %-34s %-6s %s\n' "$event" "$size" "at the child's end ($cut_times)" "$cut_data" "${cut_fsck:-nothing}"
    [ -n "$t" ] || continue
    for k in 0 1 2 3 4 5 6; do
      when=now
      [ $k = 0 ] || when=$(awk -v t="$t" -v k="$k" 'BEGIN { printf "%.2f", t * k / 7 }')
      power_cut "$event" "$when" "$size"
      label="$when s"
      [ "$when" = now ] && label="at once"
      printf '%-8s %8s  %-34s %-6s %s\n' "$event" "$size" "$label" "$cut_data" "${cut_fsck:-nothing}"
    done
  done
done
