# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Power cuts in the booted device, a boot each on a new card (tests/vmdev/cut.sh, the
# device's side tests/vmdev/powercut.sh). Once the agent's child for either power event
# has ended (its record), what was written before the event is on the card, whole;
# without an event it is lost (the negative control, so that the others can fail).
# power_cuts.sh helper: under the kernel's helper; power_cuts.sh listener: the same
# under the listener. Two tests, so that their boots run beside each other.
. "$HH_SOURCE/tests/vmdev/booted.sh"
. "$HH_SOURCE/tests/vmdev/cut.sh"
under=$1
case $under in
  helper) booted_start vmdev_booted_power_cuts ;;
  listener) booted_start vmdev_booted_power_cuts_listener ;;
  *) echo "usage: power_cuts.sh helper|listener" >&2; exit 2 ;;
esac
WORK=$TESTDIR
# event|when|bytes written|runs|what the card keeps|vmdev's options
while IFS='|' read -r event when size runs keeps opts; do
  case $opts in *--listener*) [ "$under" = listener ] ;; *) [ "$under" = helper ] ;; esac || continue
  for run in $(seq "$runs"); do
    name="power cut after '$event' ($when${opts:+, $opts}, run $run)"
    power_cut "$event" "$when" "$size" $opts
    sed 's/^/    (standard error) /' "$WORK/cut.err"
    testing "$name: the run ended by the cut" "echo $cut_ran" "yes\n"
    testing "$name: the device's side" 'echo "$cut_side"' "\n"
    testing "$name: fsck.vfat finds nothing but the dirty bit" 'echo "$cut_fsck"' "\n"
    testing "$name: the card's data is $keeps" "echo $cut_data" "$keeps\n"
    # Its data comes from /dev/urandom: read before the kernel's generator is seeded, it
    # spins for seconds (vmdev passes a seed).
    testing "$name: the kernel's generator seeded before the data was read" \
      "grep -c 'uninitialized urandom read' $STATE/console" "0\n"
    echo "$name: $cut_times; data $cut_data"
  done
done <<'EOF2'
battery|end|300000|3|whole|
key|end|300000|3|whole|
none|now|300000|1|lost|
battery|end|300000|1|whole|--listener
key|end|300000|1|whole|--listener
none|now|300000|1|lost|--listener
EOF2
finish
