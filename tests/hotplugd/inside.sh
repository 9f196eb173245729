# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# What each case of daemon.sh runs with inside the simulated device (sourced by its sh).
# Its own variables start with "_", the cases' do not.
U() { "$SEND" "$@"; }
uptime_() { read -r t _ < /sim/proc/uptime; t=${t%.*}; }
# within WHAT COMMAND...: until COMMAND succeeds, 60 s at most; past it, says WHAT.
within() {
  _what=$1
  shift
  uptime_; _end=$((t + 60))
  until "$@"; do
    uptime_
    [ "$t" -lt "$_end" ] || { echo "not within 60 s: $_what"; return 1; }
    sleep 0.05
  done
}
matching() { [ "$(grep -Ec -e "$2" /sim/journal)" -ge "$1" ]; }
# await N PATTERN: until N lines of the journal match.
await() { within "$1 lines matching '$2'" matching "$1" "$2"; }
# ended PID: gone, or a zombie; gone PID: collected by its parent.
ended() { _st=$(sed 's/.*) //' "/sim/proc/$1/stat" 2>/dev/null) || return 0; [ "${_st%% *}" = Z ]; }
gone() { [ ! -d "/sim/proc/$1" ]; }
running() { ! ended "$1"; }

# start [OPTION...]: the daemon in the background, $d, told to say on descriptor 3 when
# it listens; back once it has said so (a newline) and closed it. It starts with SIGUSR1
# blocked, SIGPIPE and SIGXFSZ ignored (python's), SIGINT and SIGQUIT ignored (a
# background job's), SIGHUP ignored, umask 077, in /tmp, with descriptor 7 open on a
# file and one more on a folder (O_PATH): none of it may reach the agent. WRAP, when
# set, is a command to start it through. A daemon that ends before it is ready ends the
# case at once, with its status, and whatever the case started in the background.
start() {
  rm -f /tmp/ready && mkfifo /tmp/ready
  (trap '' HUP; umask 077; cd /tmp; exec 7< /etc/passwd
   exec ${WRAP-} python3 -c 'import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
os.set_inheritable(os.open("/etc", os.O_PATH), True)
os.execvp(sys.argv[1], sys.argv[1:])' dev /sbin/hotplugd -a "${AGENT_PATH:-$AGENT}" -d 3 "$@" 3> /tmp/ready) &
  d=$!
  exec 9< /tmp/ready
  if ! IFS= read -r said <&9; then
    exec 9<&-
    wait $d
    echo "hotplugd ended before it was ready: status $?"
    # What the case started before (a log, a listener) ends with it: the sandbox would
    # wait for it.
    jobs -p > /tmp/jobs
    kill $(cat /tmp/jobs) 2>/dev/null
    exit 1
  fi
  [ -z "$said" ] || echo "readiness: '$said' before the newline"
  [ -z "$(timeout 60 cat <&9)" ] || echo "readiness: more after the newline"
  exec 9<&-
}
# stop: SIGTERM, and its status once it has ended (SIGKILL past the bound: 137).
stop() {
  kill -TERM $d
  within "hotplugd ends on SIGTERM" ended $d || kill -KILL $d
  wait $d
  echo "hotplugd exit $?"
}
# msg SUBSYSTEM [VARIABLE...]: an event of SUBSYSTEM for /devices/hh, in the kernel's
# format before the kernel adds its SEQNUM.
msg() {
  m="add@/devices/hh\0ACTION=add\0DEVPATH=/devices/hh\0SUBSYSTEM=$1\0"
  shift
  for v; do m="$m$v\0"; done
  printf '%s' "$m"
}
ev() { U kernel "$(msg "$@")" > /dev/null; }
# The daemon's children, as "PID:STATE".
children() {
  for _p in /sim/proc/[0-9]*; do
    _st=$(sed 's/.*) //' "$_p/stat" 2>/dev/null) || continue
    set -- $_st
    [ "$2" = "$d" ] && printf '%s:%s ' "${_p#/sim/proc/}" "$1"
  done
}
# The process id of the agent started with VARIABLE (SIMAGENT=hang, say).
agent_with() { sed -n "s/^[0-9.]* agent \([0-9]*\) .*[[ ]$1[] ].*/\1/p" /sim/journal; }
# The daemon's socket as "PORT QUEUED DROPS" (WATCHER: another listener's port, left out).
listener() { U listeners | grep -v "^${WATCHER:-none} "; }
queued() { set -- $(listener); [ "${2:-0}" -gt 0 ]; }
drained() { ! queued; }
children_are() { [ "$(children)" = "$1" ]; }

# own_log [OPTION]: stalledlog.py (python's $l) on /dev/log, what it takes in
# /tmp/caught; back once it is bound.
own_log() {
  python3 "$STALLED" "$@" /dev/log > /tmp/caught &
  l=$!
  simwait -f /tmp/caught '^ready$'
}
# A log that takes nothing, the daemon started, twenty forged messages for it to
# complain of, then an event: its agent must still start.
stall_log() {
  own_log
  start
  U group -n 20 "$(msg gadget)" > /dev/null
  ev gadget LAST=1
  await 1 "^[0-9.]+ agent .*LAST=1"
}
# The daemon ended, then the log (python's $l); what the log took, each line without its
# time and the daemon's process id.
end_with_log() {
  stop
  kill -TERM $l
  wait $l
  sed 's/^<\([0-9]*\)>[A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]\{8\} hotplugd\[[0-9]*\]: /<\1> /' /tmp/caught
}
