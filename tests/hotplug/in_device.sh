# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Sourced by the shell inside the simulated device for tests/hotplug/agent.sh: how a case
# runs the agent there. simdev hands in REAP (simreap) and LAUNCH (the launchers' driver).
# A broadcast SIGQUIT must not end the script; no core files from those it does end.
ulimit -c 0
trap : QUIT

# agent ACTION ARG...: "hotplug ARG..." under simreap, with ACTION set to the value
# given ("unset" leaves it out).
agent() {
  case $1 in
    unset) shift; "$REAP" dev /sbin/hotplug "$@" ;;
    *) a=$1; shift; ACTION=$a "$REAP" dev /sbin/hotplug "$@" ;;
  esac
}

# with_application ACTION ARG...: the USB application runs (up to 60 s, should the agent
# miss it) and its process id is printed; the agent starts once the application has
# recorded its start; then the agent's status and the application's. No command line
# here names the application (the functions are read from this file), or the agent's
# pipeline would kill it too.
with_application() {
  /usr/velmo/tethermode.vxe 60 &
  t=$!
  echo "$t"
  simwait ' start tether' && agent "$@" | head -1
  wait "$t"
  echo "application $?"
}

# with_bystander ACTION ARG...: a bystander that has taken SIGQUIT over runs before the
# agent starts, and is ended once it has recorded the broadcast.
with_bystander() {
  bystander 600 &
  b=$!
  simwait ' start bystander [0-9]+$' && agent "$@"
  simwait ' bystander [0-9]+ SIGQUIT$'
  kill "$b"
}

# launch ARG...: the launchers' driver under simreap.
launch() { "$REAP" dev "$LAUNCH" "$@"; }
