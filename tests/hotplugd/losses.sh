# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# What the daemon says of the messages the kernel dropped for it, checked against a
# witness: a second listener with room for all, which hears every message of the
# namespace in the order the kernel sends them. A stream is paced by it (-w): it never
# runs more than a quarter of the witness's room ahead of what the witness has read, so
# that the room holds, however slowly the witness reads under load. Other namespaces'
# events (a stream in a namespace of its own, all through each case) take SEQNUMs that
# neither hears. The daemon runs with -s gadget: the floods start no agent; the events
# that mark the case's steps do. Each case prints what it did ("mark NAME SEQNUM",
# "flood KIND COUNT DROPS"), then the witness's SEQNUMs ("seq N"); `judge` holds the
# daemon's lines to it.
. "$HH_SOURCE/tests/hotplugd/lib.sh"
lrun() { run "$@" -e "WITNESS=$HERE/witness.sh"; }

# judge MODE: the daemon's loss lines held to what happened, the case's output ($out).
# "floods": one sender at a time, the daemon stopped for each flood, so the daemon
# heard the first COUNT-DROPS of each numbered flood and the witness's order is the
# kernel's: every overrun said and placed once; each place's SEQNUMs were heard; its
# count of those not heard between is exact; every event lost lies in a place.
# "stream": one sender going on throughout, so every SEQNUM of this namespace between
# two places' bounds was heard or lost: each place holds at least one event lost for
# each overrun, and all the places together hold as many as the
# kernel dropped ("drops N"). "unordered": two senders at once; of each count only what
# out-of-order SEQNUMs leave true: it holds at least the other namespaces' SEQNUMs.
judge() {
  logs | awk -v mode="$1" '
    FILENAME == "-" { if (/lost events/) print "events claimed lost: " $0
      if (/dropped messages: receive buffer full$/) said++
      else if (match($0, /messages dropped .*/)) {
        n++; line[n] = substr($0, RSTART); k[n] = 1
        if (match(line[n], /after SEQNUM [0-9]+/)) A[n] = substr(line[n], RSTART + 13, RLENGTH - 13) + 0
        match(line[n], /before SEQNUM [0-9]+/); B[n] = substr(line[n], RSTART + 14, RLENGTH - 14) + 0
        if (match(line[n], /, [0-9]+ of the [0-9]+ SEQNUMs/)) { split(substr(line[n], RSTART + 2, RLENGTH - 2), c, " "); nh[n] = c[1] + 0; bt[n] = c[4] + 0 }
        else if (line[n] ~ /no SEQNUM between/) { nh[n] = 0; bt[n] = 0 }
        if (match(line[n], /\([0-9]+ overruns\)/)) k[n] = substr(line[n], RSTART + 1, RLENGTH - 10) + 0
        placed += k[n] }
      next }
    $1 == "seq" { W[++nw] = $2; inw[$2] = 1 } $1 == "mark" { heard[$3] = 1; marked[$3] = 1 }
    $1 == "flood" { nf++; fk[nf] = $2; fn[nf] = $3; fd[nf] = $4 } $1 == "drops" { drops = $2 }
    END {
      # The numbered floods in the witness, in order, between the marks.
      f = 1; used = 0
      for (i = 1; i <= nw; i++) {
        s = W[i]; if (s in marked) continue
        while (f <= nf && (fk[f] == "forged" || used == fn[f])) { f++; used = 0 }
        if (f > nf) { stray++; continue }
        used++; if (used <= fn[f] - fd[f]) heard[s] = 1; else if (fk[f] == "kernel") lost[s] = 1
      }
      if (mode == "floods") printf "%d overruns said, %d placed\n", said, placed
      else if (said != placed) printf "%d overruns said, %d placed\n", said, placed
      else print "every overrun said is placed once"
      bad = 0; sum = 0
      for (j = 1; j <= n; j++) {
        others = 0; mine = 0
        if (j in A && !(j in nh)) { if (mode != "unordered") { print "no count: " line[j]; bad++ }; continue }
        if (!(j in A)) { print "no SEQNUM before: " line[j]; bad++; continue }
        for (s = A[j] + 1; s < B[j]; s++) if (!(s in inw)) others++; else if (!(s in heard)) mine++
        if (bt[j] != B[j] - A[j] - 1) { print "SEQNUMs between miscounted: " line[j]; bad++ }
        if (mode == "floods" && (!(A[j] in heard) || !(B[j] in heard))) { print "a bound not heard: " line[j]; bad++ }
        if (mode == "floods" && nh[j] != others + mine) { print "not heard: " others + mine " of them, not " nh[j] ": " line[j]; bad++ }
        if (mode == "stream" && nh[j] - others < k[j]) { print "no event lost: " line[j]; bad++ }
        if (nh[j] < others) { print "fewer than the other namespaces^ " others ": " line[j]; bad++ }
        sum += nh[j] - others
        for (s in lost) if (s + 0 > A[j] + 0 && s + 0 < B[j] + 0) { inside++; delete lost[s] }
      }
      if (!bad) print "each place: its SEQNUMs and its count true"
      if (mode == "floods") { left = 0; for (s in lost) left++
        print (left ? left " events lost outside every place" : inside ? "every event lost lies in a place" : "no event lost") }
      if (mode == "stream") print (sum == drops && drops > 0 ? "the places hold every event lost" : "the places hold " sum " events lost, the kernel dropped " drops)
      if (stray && mode == "floods") print stray " SEQNUMs the witness heard that no step sent"
    }' - <(printf '%s\n' "$out")
}

# The floods, each while the daemon is stopped (it goes on and takes what was queued
# between them): the kernel's events; two floods with no event between (the second
# overrun before the first could be placed: both placed together, once); forged
# messages (the kernel's drops are all forged: no event of this namespace lost, and the
# count between says so); messages the kernel numbers for a process that is not root
# (refused, but heard: the ones taken count as heard).
floods() {
  . "$WITNESS"
  witness
  others
  start -s gadget
  mark before
  for f in $FLOODS; do flood ${f%:*} ${f#*:}; done
  mark after
  simwait "hotplugd\[$d\]: messages dropped .*before SEQNUM $(journal_seqnum after)"
  stop
  kill $o
  witnessed
}
while IFS='|' read -r name floods said lost; do
  out=$(lrun floods -e "FLOODS=$floods")
  testing "$name" 'grep -v "^seq \|^mark \|^flood " <<< "$out"; judge floods' \
    "hotplugd exit 0\nthe witness heard every message\n$said\neach place: its SEQNUMs and its count true\n$lost\n"
done < <(sed 's/ *| */|/g' <<'TABLE'
a flood of events                           |kernel:3000               |1 overruns said, 1 placed|every event lost lies in a place
two floods, drained between, no event between |kernel:3000 kernel:3000 |2 overruns said, 2 placed|every event lost lies in a place
a flood of forged messages: no event lost   |forged:3000               |1 overruns said, 1 placed|no event lost
the kernel's flood for a process not root   |nobody:3000               |1 overruns said, 1 placed|no event lost
forged messages, then events                |forged:3000 kernel:3000   |2 overruns said, 2 placed|every event lost lies in a place
TABLE
)

# Held right after a receive (its exit delayed by strace, and the daemon stopped there:
# a stand-in for being preempted) while the queue it has just emptied overflows again:
# the second overrun is said too (a peek for an empty queue would have taken its
# ENOBUFS), and each is placed apart, the event taken between them bounding both.
preempted() {
  . "$WITNESS"
  witness
  others
  start -s gadget
  mark before
  flood kernel 3000
  strace -p $d -e trace=recvmsg -e inject=recvmsg:delay_exit=3s:when=1 -o /dev/null 2> /tmp/strace &
  tracer=$!
  simwait -f /tmp/strace 'attached'
  ev gadget MARK=mid
  within "the event taken" drained
  kill -STOP $d
  pour kernel 3000
  kill $tracer
  wait $tracer 2> /dev/null
  kill -CONT $d
  within "the queue taken" drained
  await 1 "^[0-9.]+ agent .*MARK=mid "
  echo "mark mid $(journal_seqnum mid)"
  mark after
  simwait "hotplugd\[$d\]: messages dropped .*before SEQNUM $(journal_seqnum after)"
  stop
  kill $o
  witnessed
}
out=$(lrun preempted)
testing "an overflow while it is held between a receive and the next: both said and placed" \
  'grep -v "^seq \|^mark \|^flood " <<< "$out"; judge floods' \
  "hotplugd exit 0\nthe witness heard every message\n2 overruns said, 2 placed\neach place: its SEQNUMs and its count true
every event lost lies in a place\n"

# Other namespaces' events take SEQNUMs between this one's: with no overrun, their gaps
# are no loss, and nothing is said of one.
quiet() {
  . "$WITNESS"
  others
  start -s gadget
  for i in 1 2 3 4 5; do mark m$i > /dev/null; sleep 0.05; done
  stop
  kill $o
}
testing "gaps among the SEQNUMs without an overrun: nothing said" \
  'run quiet -e "WITNESS=$HERE/witness.sh" && logs && agents | grep -c "MARK=m"' "hotplugd exit 0\nlog <30> listening: agent AGENT, subsystems gadget, receive buffer 2097152 bytes
log <30> the kernel raised N events before it listened\n5\n"

# A stream that goes on (one sender: the witness's order is the kernel's), stopped three
# times until the kernel drops messages for it, while another namespace's events come
# as fast as they may: gaps among the SEQNUMs queued before each loss, and a queue seen
# empty seldom, since the stream fills it again at once.
stream() {
  . "$WITNESS"
  witness
  others fast
  start -s gadget
  mark before
  "$SEND" kernel -w $WATCHER -t 60 "$(msg flood PAD=$PAD)" > /dev/null &
  s=$!
  held 3
  kill $s
  wait $s
  within "the queue taken" drained
  mark after
  logged
  echo "drops $(drops)"
  stop
  kill $o
  witnessed
}
out=$(lrun stream)
testing "a stream stopped three times: every overrun placed once, and every event lost" \
  'grep -v "^seq \|^mark \|^drops " <<< "$out"; judge stream' \
  "hotplugd exit 0\nthe witness heard every message\nevery overrun said is placed once\neach place: its SEQNUMs and its count true
the places hold every event lost\n"

# Two senders at once: the kernel hands out SEQNUMs slightly out of order. No count is
# said that out-of-order SEQNUMs could make false; every overrun is still placed once.
unordered() {
  . "$WITNESS"
  witness
  others
  start -s gadget
  mark before
  "$SEND" kernel -w $WATCHER -t 60 "$(msg flood PAD=$PAD)" > /dev/null &
  s1=$!
  "$SEND" kernel -w $WATCHER -t 60 "$(msg flood N=2 PAD=$PAD)" > /dev/null &
  s2=$!
  held 3
  kill $s1 $s2
  wait $s1 $s2
  within "the queue taken" drained
  mark after
  logged
  stop
  kill $o
  witnessed
}
out=$(lrun unordered)
testing "two senders at once: every overrun placed once, no count made false" \
  'grep -v "^seq \|^mark " <<< "$out"; judge unordered' \
  "hotplugd exit 0\nthe witness heard every message\nevery overrun said is placed once\neach place: its SEQNUMs and its count true\n"

# Messages as long as the buffer, on a kernel whose events may pass this one's 2 KiB
# (simstub grows a variable to the length asked): one of 8192 bytes runs its agent, one
# of 8193 is too long; on a kernel that ignores MSG_TRUNC (the length copied, MSG_TRUNC
# set) a longer one is still too long, not a message cut short. Columns: the case, the
# scenario, the lengths, the agents run for them, what is logged.
long_messages() {
  start
  for n in $SIZES; do ev gadget SIMGROW=$n; done
  ev gadget LAST=1
  await 1 "^[0-9.]+ agent .*LAST=1"
  stop
}
while IFS='|' read -r name scenario sizes ran said; do
  testing "$name" 'run long_messages -c "uevent $scenario" -e "SIZES=$sizes" | grep -v "^hotplugd exit 0$";
    logs | grep -v "^log <30> "; agents | grep -c "SIMGROW=x"' "$said$ran\n"
done < <(sed 's/ *| */|/g' <<'TABLE'
as long as the buffer, and a byte longer |grow    |8192 8193 |1 |log <28> skipped a malformed message of 8193 bytes: too long\n
a kernel that ignores MSG_TRUNC          |notrunc |9000 8192 |1 |log <28> skipped a malformed message of 8193 bytes: too long\n
TABLE
)

# Started while this namespace's events stream in: the count of events before it
# listened is read before it listens, so it holds none of those it then heard. With one
# sender, at most one event (numbered as the count was read) can come after; the next
# one the witness heard was numbered after it listened, above the count. -m 1 and an
# agent that hangs: the first event it heard is the only one it runs.
raised() {
  . "$WITNESS"
  witness
  "$SEND" kernel -w $WATCHER -t 60 "$(msg gadget SIMAGENT=hang)" > /dev/null &
  s=$!
  for i in 1 2 3 4 5; do
    start -m 1
    await $i "^[0-9.]+ agent .*SIMAGENT=hang"
    stop > /dev/null
    kill $(agent_with SIMAGENT=hang) 2> /dev/null
  done
  kill $s
  sed -n 's/.*hotplugd\[[0-9]*\]: the kernel raised \([0-9]*\).* events before it listened$/said \1/p' /sim/journal
  sed -n 's/^[0-9.]* agent .* SEQNUM=\([0-9]*\) .*/first \1/p' /sim/journal
  witnessed
}
out=$(lrun raised)
# The next SEQNUM is the witness's only if it heard every message.
below() {
  awk '$1 == "said" { said[++n] = $2 } $1 == "first" { first[++m] = $2 } $1 == "seq" { seq[++k] = $2 }
       $0 == "the witness heard every message" { whole = 1 }
       END { for (i = 1; i < k; i++) after[seq[i]] = seq[i + 1]
             bad = (n != 5 || m != 5)
             if (!whole) { print "the witness did not hear every message"; bad = 1 }
             for (i = 1; i <= m; i++) if (!(first[i] in after) || said[i] + 0 >= after[first[i]] + 0) { print "start " i ": said " said[i] ", first " first[i] ", next " after[first[i]]; bad = 1 }
             exit bad }' <<< "$out"
}
check "during a stream, the count of events before it listened holds none it heard ($(grep -c '^said' <<< "$out") starts)" below

finish
