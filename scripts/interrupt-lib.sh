# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Sourced by the scripts that run something long (a build, qemu, another such script),
# so that Ctrl-C, SIGTERM or SIGHUP ends them at once and leaves nothing running. Bash
# acts on a trapped signal only between commands, and a signal to a script does not
# reach what it started: so a long command runs in the background as a process group
# of its own (`interruptible`), which the script waits for, and the trap ends that
# group. A group ends with its script even when the script is killed outright: its
# leader gets SIGTERM when its parent dies.
#
#   on_interrupt NAME       from here on an interrupt ends the groups still running
#                           (SIGTERM, then waits for every process of each), says
#                           "NAME: interrupted by SIGx" on standard error, and ends the
#                           script with 128 + the signal's number; the EXIT trap runs.
#   interruptible CMD...    runs CMD so, standard input kept, and returns its status.
#   spawn CMD...            starts CMD so and returns at once; $! is its group.

hh_interrupt_name=${0##*/}

on_interrupt() {
  hh_interrupt_name=$1
  # The trap runs under the redirections of the command it interrupted: it speaks on
  # the script's own standard error.
  exec {hh_stderr}>&2
  local s
  for s in INT TERM HUP; do trap "hh_interrupted $s" "$s"; done
}

spawn() {
  # Started in the background, the command would ignore SIGINT and SIGQUIT; a device's
  # programs count on SIGQUIT's default.
  setsid env --default-signal=INT,QUIT setpriv --pdeathsig TERM "$@" <&0 &
}

interruptible() {
  spawn "$@"
  local rc=0
  wait "$!" || rc=$?
  return "$rc"
}

# hh_end_group PGID: SIGTERM to the group, then waits for its leader and for whatever
# the leader started (a compiler under make may outlive it by a moment); SIGKILL for
# what is still there after 10 s. Zombies whose parent does not reap them are not waited
# for. A job that is no group (one started with plain "&") is ended alone; its status,
# a signal's, must not end the script (set -e) before the groups after it.
hh_end_group() {
  local g=$1 n=0
  kill -TERM -- "-$g" 2>/dev/null || { kill -TERM "$g" 2>/dev/null; wait "$g" 2>/dev/null || true; return 0; }
  wait "$g" 2>/dev/null || true
  while [ -n "$(ps -e -o pgid=,stat= | awk -v g="$g" '$1 == g && $2 !~ /^Z/')" ]; do
    n=$((n + 1))
    [ $n = 100 ] && kill -KILL -- "-$g" 2>/dev/null
    [ $n = 150 ] && { echo "$hh_interrupt_name: process group $g would not end" >&"$hh_stderr"; return 0; }
    sleep 0.1
  done
}

hh_interrupted() {
  trap '' INT TERM HUP
  local g
  for g in $(jobs -pr); do hh_end_group "$g"; done
  echo "$hh_interrupt_name: interrupted by SIG$1" >&"$hh_stderr"
  exit $((128 + $(kill -l "$1")))
}
