# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The hotplug cases' host side, shared by the boot under the kernel's helper (helper.sh)
# and the one under hotplugd (listener.sh); sourced after booted.sh. The agent's events
# are the table every harness reads (tests/hotplug/events.sh).
#
#   hotplug_inputs DIR   writes what the device's side (cases.sh) reads for them into DIR
#   check_hotplug WHO    checks what the boot whose results are in $out brought back, the
#                        kernel's hotplug call made by WHO (the kernel's helper, hotplugd)
. "$HH_SOURCE/tests/hotplug/events.sh"
# booted_records SEQNUM ACTION STARTS: the records the booted device's stand-ins leave for
# what a row starts. The broadcast, the kill and sync are the device's own (busybox's
# shell runs its sync in itself): the power cuts show the sync's work.
booted_records() {
  local prog args
  [ -n "$3" ] || return 0
  while read -r prog args; do
    case "$prog $args" in
      "kill -1 SIGQUIT"|"kill -9 tethermode.vxe"|"sync ") ;;
      *) echo "run $prog [$args] ACTION=$2 SEQNUM=$1" ;;
    esac
  done <<< "${3//;/$'\n'}"  # event_starts, without a process of its own
}
# booted_logs LOGS: the system log's lines for a row's log lines.
booted_logs() {
  local line
  local -a LOG_LINES
  event_logs "$1"
  for line in "${LOG_LINES[@]+"${LOG_LINES[@]}"}"; do echo "user.info hotplug: ${line%\\n}"; done
}
# Raised with the probe in the agent's place: every row, and a kobject's uevent file
# written by hand. name|FILE VALUE|SUBSYSTEM|ACTION|DEVPATH
probe_rows() {
  local "${EVENT_FIELDS[@]}" row
  while IFS= read -r row; do event_read "$row"; echo "$name|$raise|$subsystem|$action|$devpath"; done < <(event_rows)
  echo "uevent file|/sys/kernel/gadget/usb0/uevent add|gadget|add|/kernel/gadget/usb0"
}
probe_rows > "$TESTDIR/events"
# Raised with the real agent, one at a time, the broadcast last:
# name|FILE VALUE|records its stand-ins leave|whether the USB application runs first.
event_rows | grep -v 'kill -1 SIGQUIT' > "$TESTDIR/agent.rows"
event_rows | grep 'kill -1 SIGQUIT' > "$TESTDIR/broadcast.rows"
# guest_rows ROWS: the rows as the device's side reads them.
guest_rows() {
  local "${EVENT_FIELDS[@]}" row app
  while IFS= read -r row; do
    event_read "$row"
    app=no
    case ";$starts;" in *";kill -9 tethermode.vxe;"*) app=yes ;; esac
    echo "$name|$raise|$(booted_records n "$action" "$starts" | grep -c .)|$app"
  done < "$1"
}
# app_rows < ROWS: what the device says of the USB application for the rows whose agent
# ends it.
app_rows() {
  local "${EVENT_FIELDS[@]}" row
  while IFS= read -r row; do
    event_read "$row"
    case ";$starts;" in *";kill -9 tethermode.vxe;"*) echo "$name: application 137" ;; esac
  done
}
# The burst: ten rounds of a cable plugged, a memory device's event, the cable pulled,
# the battery low, the battery charged (no event), a module's event. Row names, "-"
# for a change of the hardware's state that raises nothing; FILE VALUE for the device.
burst_names="" burst="" burst_events=0
burst_rows() {
  local "${EVENT_FIELDS[@]}" round one
  for round in 1 2 3 4 5 6 7 8 9 10; do
    for one in "cable plugged" "a memory device" "cable pulled" "battery low" - "a module"; do
      burst_names+="$one"$'\n'
      if [ "$one" = - ]; then burst+="/sys/kernel/power_off/request/battery 100"$'\n'
      else event_read "${EVENT_ROW[$one]}"; burst+="$raise"$'\n'; burst_events=$((burst_events + 1)); fi
    done
  done
  burst=${burst%$'\n'}
}
burst_rows
# expected_burst SEQ0 WHAT: what the burst's events leave (WHAT: records or logs), in order.
expected_burst() {
  local s=$1 "${EVENT_FIELDS[@]}" one
  while IFS= read -r one; do
    [ -n "$one" ] && [ "$one" != - ] || continue
    s=$((s + 1))
    event_read "${EVENT_ROW[$one]}"
    if [ "$2" = records ]; then booted_records "$s" "$action" "$starts"; else booted_logs "$logs"; fi
  done <<< "$burst_names"
}

hotplug_inputs() {
  cut -d'|' -f1-2 "$TESTDIR/events" > "$1/events"
  # The programs the rows start by path: the device puts its recorder in each one's place.
  local "${EVENT_FIELDS[@]}" row
  while IFS= read -r row; do event_read "$row"; event_starts "$starts"; done < <(event_rows) | awk '$1 ~ /^\// { print $1 }' | sort -u > "$1/programs"
  guest_rows "$TESTDIR/agent.rows" > "$1/agent"
  guest_rows "$TESTDIR/broadcast.rows" > "$1/broadcast"
  printf '%s\n' "$burst" > "$1/burst"
  echo "$burst_events" > "$1/burst.events"
  expected_burst 0 records | grep -c . > "$1/burst.runs"
}

# check_hotplug WHO: the hotplug cases of the boot whose results are in $out, the
# kernel's hotplug call made by WHO (the kernel's helper, or hotplugd).
check_hotplug() {
  local who=$1 c=$out/c
  # The kernel's hotplug call, seen by a probe in the agent's place: the argument and
  # environment of each event, descriptors 0-2 closed. The latency is the probe's start
  # less the stand-in's time just before it raised the event.
  n=0
  while IFS='|' read -r name raise subsystem action devpath; do
    n=$((n + 1))
    line=$(grep '^probe ' "$c/probe.journal" | sed -n "${n}p" | sed 's/SEQNUM=[0-9]*/SEQNUM=n/; s/ at [0-9.]*$/ at T/')
    # DEVPATH is a pattern; the rest is taken as it is.
    if [[ "$line" == "probe [$subsystem] fds=0:closed,1:closed,2:closed ACTION=$action SUBSYSTEM=$subsystem DEVPATH="$devpath" SEQNUM=n HOME=/ PATH=/sbin:/bin:/usr/sbin:/usr/bin at T" ]]; then
      pass "$who: the call for $name: $subsystem $action, the helper's argument, environment, closed descriptors"
    else fail "$who: the call for $name: $subsystem $action"; echo "    got: $line"; fi
  done < "$TESTDIR/events"
  testing "$who: the calls' SEQNUMs rising, one run per event" \
    "grep -o 'SEQNUM=[0-9]*' $c/probe.journal | cut -d= -f2 | awk 'NR > 1 && \$1 <= prev { print \"not rising: \" \$1 } { prev = \$1 } END { print NR }'" \
    "$n\n"
  latency() {  # raise and probe records in pairs -> milliseconds, one a line
    awk '/^raise / { t = $NF } /^probe / && t { printf "%.1f\n", ($NF - t) * 1000; t = 0 }' "$1"
  }
  echo "$who: event -> agent start latency (ms), one event at a time: $(latency "$c/probe.journal" | tr '\n' ' ')"

  # The real agent for the same events, as the kernel runs it: the scripts it started get
  # the event's ACTION and SEQNUM; the kernel's other events leave nothing behind.
  seq0=$(cat "$c/agent.seqnum")
  # What the rows leave, each with its event's SEQNUM, in the order they were raised.
  agent_want="" agent_logs="" n=0
  while IFS= read -r row; do
    event_read "$row"
    n=$((n + 1))
    agent_want+=$(booted_records $((seq0 + n)) "$action" "$starts"; echo x) agent_want=${agent_want%x}
    agent_logs+=$(booted_logs "$logs"; echo x) agent_logs=${agent_logs%x}
  done < "$TESTDIR/agent.rows"
  testing "$who, the real agent: the USB application killed by the pipeline's signal 9" \
    "cat $c/agent.app" "$(app_rows < "$TESTDIR/agent.rows")\n"
  testing "$who, the real agent: what each event's agent started, with the event's ACTION and SEQNUM, in order" \
    "grep '^run ' $c/agent.journal" "$agent_want"
  # agent_ends JOURNAL SEQ0: the SEQNUMs of the agents' recorded ends, less SEQ0, in order.
  agent_ends() { grep '^agent end ' "$1" | grep -o 'SEQNUM=[0-9]*' | cut -d= -f2 | sort -n | awk -v s="$2" '{ printf "%d ", $1 - s }'; echo; }
  testing "$who, the real agent: every event's agent has ended, once" "agent_ends $c/agent.journal $seq0" \
    "$(seq -s ' ' 1 "$n") \n"
  testing "$who, the real agent: its log at LOG_INFO, nothing for the other subsystems" \
    "grep -o 'user.info hotplug: .*' $c/agent.log" "$agent_logs"
  testing "$who: hotplug's command line: unknown subsystem, two arguments" "cat $c/hotplug" "unknown 1\ntwo arguments 1\n"
  testing "$who: hotplug's command line: its log" "grep -o 'user.info hotplug: .*' $out/syslog | grep -cxF 'user.info hotplug: $LOG_USAGE'" "1\n"

  # The burst: with the probe one run per SEQNUM, nothing else raised in between; with the
  # real agent every script and log line accounted for, no zombie left.
  read -r b0 b1 <<< "$(tr '\n' ' ' < "$c/probeburst.seqnum")"
  testing "$who: burst ($burst_events events), probe: nothing else raised meanwhile" "echo \$(($b1 - $b0))" "$burst_events\n"
  testing "$who: burst, probe: one run per SEQNUM" \
    "grep '^probe ' $c/probeburst.journal | grep -o 'SEQNUM=[0-9]*' | cut -d= -f2 | sort -n | uniq | awk -v s=$b0 '{ print \$1 - s }' | tr '\n' ' '; echo" \
    "$(seq -s ' ' 1 "$burst_events") \n"
  check "$who: burst, probe: every run with descriptors closed and HOME=/" \
    [ "$(grep -c '^probe .*fds=0:closed,1:closed,2:closed .* HOME=/ ' "$c/probeburst.journal")" = "$burst_events" ]
  span() {  # the first raise to the last helper start, in milliseconds
    awk '/^raise / && !t0 { t0 = $NF } /^probe / { t = $NF } END { printf "%.0f", (t - t0) * 1000 }' "$1"
  }
  echo "$who: burst, probe: $burst_events helper runs started within $(span "$c/probeburst.journal") ms of the first event"
  echo "$who: burst, real agent: raised in $(cat "$c/burst.raised") s, every script run and every agent ended after $(cat "$c/burst.done") s"
  read -r b0 b1 <<< "$(tr '\n' ' ' < "$c/burst.seqnum")"
  testing "$who: burst, real agent: nothing else raised meanwhile" "echo \$(($b1 - $b0))" "$burst_events\n"
  testing "$who: burst, real agent: every event's agent has ended, once" "agent_ends $c/burst.journal $b0" \
    "$(seq -s ' ' 1 "$burst_events") \n"
  # The agents run at once: each event's records in order, the events' in any.
  testing "$who: burst, real agent: what every event's agent started, once, with its event's SEQNUM" \
    "grep '^run ' $c/burst.journal | sort" "$(expected_burst "$b0" records | sort)\n"
  testing "$who: burst, real agent: every log line" \
    "grep -o 'user.info hotplug: .*' $c/burst.log | sort" "$(expected_burst "$b0" logs | sort)\n"
  testing "$who: burst, real agent: no zombie left" "cat $c/burst.zombies" ""

  # The broadcast, last: the agent's child signals every process; the bystander (ready
  # before the event) ends by SIGQUIT, then the row's programs run.
  n=0
  while IFS= read -r row; do
    event_read "$row"
    n=$((n + 1))
    testing "$who: $name: the bystander ended by SIGQUIT, then what the agent started, in order" \
      "cat $c/broadcast.$n; grep '^run ' $c/broadcast.$n.journal" \
      "bystander 131\n$(booted_records $(($(cat "$c/broadcast.$n.seqnum") + 1)) "$action" "$starts")\n"
  done < "$TESTDIR/broadcast.rows"
}
