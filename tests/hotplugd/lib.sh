# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# What the daemon's shell tests share (sourced by daemon.sh and losses.sh): the
# sandbox, a case run in it, the daemon's log lines and the agents it started.
. "$HH_SOURCE/tests/lib/testlib.sh"
AGENT=$SIMDEV_TOOLS/simagent
HERE=$HH_SOURCE/tests/hotplugd
RAISED='raised \(at least \)\{0,1\}[0-9]*\( to [0-9]*\)\{0,1\} events'
sim() {
  "$SIMDEV" -b "$HH_BUILD" -s "$STATE" --net -e "AGENT=$AGENT" -e "SEND=$SIMDEV_TOOLS/simuevent" \
    -e "STALLED=$HERE/stalledlog.py" -e "INSIDE=$HERE/inside.sh" "$@"
}

# run CASE [SIM OPTION...]: the function CASE in the sandbox, on a fresh journal; its
# parameters, if any, come as variables (-e NAME=VALUE).
run() {
  local case=$1
  shift
  [ -d "$STATE" ] || mkdir -p "$STATE"
  : > "$STATE/journal"
  sim "$@" sh ". \"\$INSIDE\"
$(declare -f "$case")
$case"
}
# The daemon's log lines, without time and process id; the agent's path reads AGENT and
# the count of events before it listened N (a range when other namespaces raised
# events as it started: RAISED).
logs() {
  journal | sed -n 's/^log <\([0-9]*\)>[A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]\{8\} hotplugd\[[0-9]*\]: /log <\1> /p' |
    sed "s/^\(log <30> the kernel \)$RAISED/\1raised N events/" |
    while IFS= read -r l; do printf '%s\n' "${l//"$AGENT"/AGENT}"; done
}
# The agents started for /devices/hh, without process ids and SEQNUM values.
agents() {
  local esc=${AGENT// /\\x20}
  journal | grep '^agent .*DEVPATH=/devices/hh' |
    sed -e 's/^agent [0-9]* parent=[0-9]* /agent /' -e 's/SEQNUM=[0-9]*/SEQNUM=N/' |
    while IFS= read -r l; do printf '%s\n' "${l//"$esc"/AGENT}"; done
}
