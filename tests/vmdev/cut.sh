# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Power cuts in the booted device, the host's side, shared by the booted test and the
# benchmark of the flush (bench/powercut.sh). Sourced after scripts/interrupt-lib.sh;
# the caller sets VM (the vmdev command and its options, as an array), STATE (its state
# folder) and WORK (a folder of its own).
#
#   power_cut EVENT WHEN SIZE [VMDEV OPTION...]
#       boots once on a new card and runs powercut.sh there (see it for the three words),
#       then reads the card as the cut left it. Sets cut_ran (yes when the run ended by
#       the cut), cut_side (what the device's side printed), cut_data (whole or lost),
#       cut_fsck (what fsck.vfat -n found beyond the dirty bit of a card never
#       unmounted, one line) and cut_times ("child end +S s, cut +S s" after the event,
#       for what the run recorded).

power_cut() {
  rm -f "$STATE/sd.img"
  cp "$HH_SOURCE/tests/vmdev/powercut.sh" "$WORK/powercut.sh"
  echo "$1 $2 $3" > "$WORK/cut"
  interruptible "${VM[@]}" "${@:4}" --settle 0 -f "$WORK/powercut.sh" -f "$WORK/cut" sh 'sh /vmdev/in/powercut.sh' < /dev/null > "$WORK/cut.out" 2> "$WORK/cut.err"
  cut_ran=no
  [ -f "$STATE/out/powercut" ] && cut_ran=yes
  cut_side=$(cat "$WORK/cut.out")
  # The card's partition as the host reads it, without a loop device.
  dd if="$STATE/sd.img" of="$WORK/card.img" bs=1M skip=1 count=55 2>/dev/null
  fsck.vfat -n "$WORK/card.img" > "$WORK/fsck" 2>&1 || true
  cut_fsck=$(grep -v -e '^fsck.fat ' -e 'Dirty bit is set' -e 'not properly unmounted' -e 'Automatically removing dirty bit' \
    -e 'Leaving filesystem unchanged' -e '^ *Some data may be corrupt' -e '^$' -e 'files, .* clusters$' "$WORK/fsck" | tr '\n' ' ' || true)
  cut_data=lost
  if mcopy -n -i "$WORK/card.img" ::DATA.BIN "$WORK/data" 2>/dev/null &&
     [ "$(sha256sum < "$WORK/data" | cut -d' ' -f1)" = "$(cat "$STATE/out/sum" 2>/dev/null)" ]; then cut_data=whole; fi
  cut_times=$(awk '/^raise / && !t0 { t0 = $NF } /^power child end / { e = $NF } /^cut at / { c = $NF }
    END { if (!t0) { print "no event"; exit }
          if (e) printf "child end +%.2f s, ", e - t0; else printf "no child end, "
          printf "cut +%.2f s\n", c - t0 }' "$STATE/out/cut.journal" 2>/dev/null)
}
