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
testing "hotplugd: the case script said nothing on standard error" "cat $out/stderr" ""
[ -d "$out/c" ] || { fail "hotplugd: the device brought no cases back"; finish; exit 1; }
check_hotplug hotplugd
testing "hotplugd: the kernel's helper off" "cat $out/c/listener.helper" "\n"
testing "hotplugd: started by its start script from init's rcS, with a readiness descriptor" \
  "cat $out/c/listener.cmdline; echo; cat $out/c/listener.rcS" \
  "/sbin/hotplugd -d 3 \nhotplugd: listening (pid $(cat "$out/c/listener.pid"))\n/etc/init.d/S10hotplugd start: status 0\n"
# The start script run again (cases.sh), its transcript with the pids named in the
# order they appear: the boot's P1, then one for each start.
steps() {  # the transcript of one step: command, what it said, status, the daemon left
  local cmd=$1 said=$2 status=$3 pid=${4-}
  printf '$ %s\n%s\nstatus %s\ndaemons:%s\npid file: %s\n' "$cmd" "$said" "$status" "${pid:+ pid $pid}" "${pid:+pid $pid}"
}
testing "hotplugd's start script: status, a second start harmless, stop, a bad option refused, start, an event at once, restart" \
  "cat $out/c/script.transcript" \
  "hotplugd: listening (pid P1)
/etc/init.d/S10hotplugd start: status 0
-- listener.rcS
$(steps status 'hotplugd: running (pid P1)' 0 P1)
$(steps start 'hotplugd: already running (pid P1)' 0 P1)
$(steps stop 'hotplugd: stopped' 0)
$(steps stop 'hotplugd: not running' 0)
$(steps start 'hotplugd: not started: bad options: -x (HOTPLUGD_ARGS, /etc/default/hotplugd)' 1)
$(steps start 'hotplugd: listening (pid P2)' 0 P2)
the event after start: its agent ran
$(steps stop 'hotplugd: stopped' 0)
-- script.steps
hotplugd: listening (pid P3)
$(steps stop 'hotplugd: stopped' 0)
-- script.gate
$(steps restart $'hotplugd: not running\nhotplugd: listening (pid P4)' 0 P4)
$(steps restart $'hotplugd: stopped\nhotplugd: listening (pid P5)' 0 P5)
-- script.restart
"
testing "hotplugd's start script: start returned only once the daemon, held, went on and listened" \
  "cat $out/c/script.gate.journal" "gate: closed\ngate: opening\ngate: open\nstart returned 0\n"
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
