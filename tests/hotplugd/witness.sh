# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# What losses.sh's cases run with inside the simulated device, after inside.sh.
# The witness: a listener with room for every message ($w), left out of `listener`.
# Whatever streams while it listens is sent with -w $WATCHER, so that it cannot outrun
# the witness's room; the floods and single events are counted, far below that room.
witness() {
  "$SEND" seqnums > /tmp/seqnums &
  w=$!
  simwait -f /tmp/seqnums '^ready '
  WATCHER=$(sed -n 's/^ready //p' /tmp/seqnums)
}
# Once it ended, having heard every message: what it heard, "seq N" a line in order.
witnessed() {
  kill -TERM $w
  wait $w && echo "the witness heard every message"
  sed -n 's/^\([0-9][0-9]*\)$/seq \1/p' /tmp/seqnums
}
# Events in a network namespace of its own ($o): they take SEQNUMs, and nothing here
# hears them. Twenty every hundredth of a second, or "fast": as fast as the kernel takes
# them.
others() {
  if [ "${1-}" = fast ]; then
    unshare -n "$SEND" kernel -t 120 "$(msg other)" > /dev/null &
  else
    M=$(msg other) unshare -n sh -c 'while :; do "$SEND" kernel -n 20 "$M" > /dev/null; sleep 0.01; done' &
  fi
  o=$!
}
# Every line the daemon logged so far in the journal: a forged message, whose refusal
# it logs after them (the first ten a minute).
logged() {
  U group "$(msg gadget)" > /dev/null
  simwait "hotplugd\[$d\]: refused a message"
}
drops() { set -- $(listener); echo "${3:-0}"; }
# An event that runs its agent, and its SEQNUM: "mark NAME SEQNUM".
mark() {
  ev gadget MARK=$1
  await 1 "^[0-9.]+ agent .*MARK=$1 "
  echo "mark $1 $(journal_seqnum $1)"
}
# held TIMES: the daemon stopped until the kernel drops messages for it, then going on
# for a fifth of a second, TIMES over.
held() {
  _i=0
  while [ $_i -lt $1 ]; do
    _i=$((_i + 1))
    _was=$(drops)
    kill -STOP $d
    within "messages dropped" eval '[ "$(drops)" -gt "$_was" ]'
    kill -CONT $d
    sleep 0.2
  done
}
# pour KIND COUNT: messages of 1500 bytes (2 MiB of buffer hold about 900): the
# kernel's events, forged ones sent to the group, or ones the kernel numbers and sends
# for a process that is not root; says "flood KIND COUNT DROPS", the messages the
# kernel dropped for the daemon.
PAD=$(printf "%01500d" 0)
pour() {
  _was=$(drops)
  case $1 in
    kernel) U kernel -n $2 "$(msg flood PAD=$PAD)" ;;
    forged) U group -n $2 "$(msg flood PAD=$PAD)" ;;
    nobody) install -m 755 "$SEND" /tmp/send
      setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=+sys_admin --ambient-caps=+sys_admin \
        /tmp/send kernel -n $2 "$(msg flood PAD=$PAD)" ;;
  esac > /dev/null
  echo "flood $1 $2 $(($(drops) - _was))"
}
# flood KIND COUNT: poured while the daemon is stopped; then it goes on and takes what
# was queued.
flood() {
  kill -STOP $d
  pour "$@"
  kill -CONT $d
  within "the queue taken" drained
}
journal_seqnum() { sed -n "s/.* MARK=$1 SEQNUM=\([0-9]*\) .*/\1/p" /sim/journal; }
