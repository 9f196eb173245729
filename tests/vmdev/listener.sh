# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The booted device with the kernel's helper off and the listener, hotplugd, started by
# init: the hotplug cases of cases.sh (the agent's start, the burst and the broadcast,
# checked as under the kernel's helper, helper.sh), then what only the listener shows.
. "$HH_SOURCE/tests/vmdev/booted.sh"
. "$HH_SOURCE/tests/vmdev/hotplug.sh"
booted_start vmdev_booted_listener

in=$TESTDIR/in
mkdir -p "$in"
hotplug_inputs "$in"
cp "$HH_SOURCE/tests/vmdev/cases.sh" "$in/"
files=()
for f in "$in"/*; do files+=(-f "$f"); done
boot "the listener's boot" --listener "${files[@]}" sh 'sh /vmdev/in/cases.sh hotplug' || { finish; exit 1; }
out=$STATE/out
testing "hotplugd: the case script ended with status 0" "cat $out/status" "0\n"
[ -d "$out/c" ] || { fail "hotplugd: the device brought no cases back"; finish; exit 1; }
check_hotplug hotplugd
testing "hotplugd: started with a readiness descriptor, on which it said a line feed once it listened" \
  "cat $out/c/listener.cmdline; echo; od -An -tx1 $out/c/listener.ready" "/sbin/hotplugd -d 3 \n 0a\n"
testing "hotplugd: forged messages from a root process sent, to the group and to its port" \
  "cat $out/c/listener.forged" "to the group 0\nto its port 0\n"
testing "hotplugd: the forged messages started nothing" \
  "grep -c 'SEQNUM=999999' $out/c/listener.forged.journal" "0\n"
check "hotplugd: each forged message logged as refused, with its sender's port" \
  [ "$(grep -c 'hotplugd\[[0-9]*\]: refused a message not from the kernel: port [1-9][0-9]*, uid 0' "$out/c/listener.log")" = 2 ]
check "hotplugd: the kernel's drop logged" grep -q 'hotplugd\[[0-9]*\]: the kernel dropped messages: receive buffer full$' "$out/c/listener.overflow.log"
# Every SEQNUM here is this device's, in order: of those between the two it names, the
# ones not heard are the ones the kernel dropped.
dropped=$(sed -n 's/.*, dropped \([0-9]*\)$/\1/p' "$out/c/listener.overflow.count")
testing "hotplugd: the drop placed between two SEQNUMs, as many not heard as the kernel dropped" \
  "sed -nE 's/.*hotplugd\[[0-9]+\]: messages dropped after SEQNUM ([0-9]+) and before SEQNUM ([0-9]+), ([0-9]+) of the ([0-9]+) SEQNUMs between not heard by then$/\\3/p' $out/c/listener.overflow.log" "$dropped\n"
testing "hotplugd: after the drop, the next events run" "grep '^run ' $out/c/listener.overflow.journal | cut -d' ' -f1-2" \
  "run /etc/hotplug/linkup.sh\nrun /etc/hotplug/linkdown.sh\n"
echo "hotplugd: $(cat "$out/c/listener.overflow.count"); $(grep -o 'messages dropped after .*' "$out/c/listener.overflow.log")"
echo "hotplugd at rest: $(tr '\n' ' ' < "$out/c/listener.size" | tr -s ' \t' ' ') (bytes of the program, then its memory)"
finish
