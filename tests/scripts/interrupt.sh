# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The demonstrations, fetch-debs and soak.sh, interrupted at a chosen point (stand-ins
# for the build, qemu, ctest and the package tools, and a device script that says when
# the simulated device runs it; tests/lib/interrupt.sh): Ctrl-C or SIGTERM ends the
# step under way and the script at once, saying so, with nothing left running; an
# unpack interrupted or killed outright leaves the old packages whole, and the next run
# makes the new.
. "$HH_SOURCE/tests/lib/testlib.sh"
. "$HH_SOURCE/tests/lib/interrupt.sh"
private_tree scripts vmdev simdev integration
guest_inputs
standins cmake qemu-system-arm fdtput arm-linux-gnueabi-gcc

# The tree's set-up is done (guest_inputs): in its place, a stand-in. The simulated
# device runs the tree's device script: in its place, one that says it runs, then
# waits as a step would.
ln -sfn "$HH_SOURCE/tests/lib/standin" "$SRC/scripts/setup.sh"
cat > "$SRC/scripts/demo-device.sh" <<EOF
exec 7< $STANDIN/alive
flock -s 7
echo device > $STANDIN/ready
sleep 120
EOF
# The build's environment for the simulated device, with this tree in the real one's
# place.
mkdir -p "$SRC/build/device"
sed -e "s|^SIMDEV_SOURCE=.*|SIMDEV_SOURCE='$SRC'|" -e "s|^SIMDEV_BUILD=.*|SIMDEV_BUILD='$SRC/build/device'|" \
  "$HH_BUILD/simdev.env" > "$SRC/build/device/simdev.env"

# demo.sh, interrupted: what it runs|where (a stand-in's point)|signal|status
while IFS='|' read -r args where sig code; do
  what="demo.sh $args, SIG$sig in $where"
  case $where in device) ;; *) block "$where" ;; esac
  start demo env -C "$SRC" bash scripts/demo.sh $args
  await "$where"
  interrupt "$sig"
  ended
  unblock "$where"
  testing "$what: status" "echo $STATUS" "$code\n"
  check "$what: it says so" grep -qx "demo: interrupted by SIG$sig" "$TESTDIR/demo.err"
  check "$what: it stops there" eval '! grep -q "== done" "$TESTDIR/demo.out"'
  nothing_running "$what"
done <<'EOF'
|setup|TERM|143
|cmake-build|INT|130
|device|INT|130
|device|TERM|143
vm|qemu|INT|130
vm|qemu|TERM|143
EOF

# fetch-debs: SIGTERM in the first unpack, then a new set killed outright in its own.
standins apt-get dpkg-deb
dest=$TESTDIR/unpacked
fetch=(bash "$SRC/scripts/fetch-debs.sh" "$dest" bookworm armel)
block dpkg-deb.pkg-b
start fetch "${fetch[@]}" pkg-a=1 pkg-b=1
await dpkg-deb.pkg-b
interrupt TERM
ended
unblock dpkg-deb.pkg-b
testing "fetch-debs, SIGTERM in its unpack: status, what it says" "echo $STATUS; cat $TESTDIR/fetch.err" \
  "143\nfetch-debs: interrupted by SIGTERM\n"
nothing_running "fetch-debs, SIGTERM in its unpack"
testing "fetch-debs, SIGTERM in its unpack: nothing unpacked left" "ls -d $dest* 2>/dev/null" ""
testing "fetch-debs, the next run: every package" "${fetch[*]} pkg-a=1 pkg-b=1; ls $dest/usr/share; cat $dest/.debs" \
  "pkg-a\npkg-b\nbookworm armel pkg-a=1 pkg-b=1\n"
block dpkg-deb.pkg-c
start fetch "${fetch[@]}" pkg-a=1 pkg-c=2
await dpkg-deb.pkg-c
interrupt KILL
ended
go dpkg-deb.pkg-c
all_ended
unblock dpkg-deb.pkg-c
testing "fetch-debs, a new set killed in its unpack: the old one whole" "ls $dest/usr/share; cat $dest/.debs" \
  "pkg-a\npkg-b\nbookworm armel pkg-a=1 pkg-b=1\n"
check "fetch-debs, a new set killed in its unpack: a part left" [ -n "$(ls -d "$dest".part.* 2>/dev/null)" ]
testing "fetch-debs, the next run: the new set, the part removed" \
  "${fetch[*]} pkg-a=1 pkg-c=2; ls $dest/usr/share; cat $dest/.debs; ls -d $dest.* 2>/dev/null" \
  "pkg-a\npkg-c\nbookworm armel pkg-a=1 pkg-c=2\n"

# soak.sh with two spinners (stand-ins for ctest and yes; the spinners say their ids):
# interrupted with a test under way, it ends the round and the spinners at once and
# says so; killed outright, the spinners and the round end with it all the same.
standins ctest yes
printf '%s\n' alpha beta gamma delta epsilon zeta > "$STANDIN/ctest.tests"
soak=(bash "$SRC/scripts/soak.sh" -p device -n 3 --busy 2)
# spinning: waits (120 s at most) until both spinners run.
spinning() {
  local n
  for n in $(seq 1200); do [ "$(wc -l < "$STANDIN/spinners")" -ge 2 ] && break; sleep 0.1; done
  check "$RUN: both spinners run" [ "$(wc -l < "$STANDIN/spinners")" -ge 2 ]
}
# Ends what a failed case left spinning, by the ids the spinners said.
end_spinners() {
  local p
  for p in $(cat "$STANDIN/spinners"); do
    [ "$(cat /proc/$p/comm 2>/dev/null)" = yes ] && kill "$p"
  done
  return 0
}
while IFS='|' read -r sig code; do
  what="soak.sh --busy 2, SIG$sig with a test under way"
  : > "$STANDIN/spinners"
  : > "$STANDIN/log"
  block ctest
  start soak "${soak[@]}"
  await ctest
  spinning
  interrupt "$sig"
  ended
  unblock ctest
  testing "$what: status" "echo $STATUS" "$code\n"
  check "$what: it says so" grep -qx "soak: interrupted by SIG$sig" "$TESTDIR/soak.err"
  check "$what: the test under way ended" eval '! grep -q "ctest: not interrupted" "$STANDIN/log"'
  nothing_running "$what"
  end_spinners
done <<'EOF'
INT|130
TERM|143
EOF
what="soak.sh --busy 2, killed outright with a test under way"
: > "$STANDIN/spinners"
block ctest
start soak "${soak[@]}"
await ctest
spinning
interrupt KILL
ended
all_ended
unblock ctest
nothing_running "$what"
end_spinners

# A run in which no test matched fails and says so, before any round or spinner.
while IFS='|' read -r what args want; do
  testing "soak.sh, $what" "bash $SRC/scripts/soak.sh -p device -n 2 --busy 2 $args 2>&1 > /dev/null; echo status \$?" "$want"
done <<'EOF'
a pattern that names no test|nosuch|soak: no test of device matches 'nosuch'\nstatus 1\n
a pattern whose tests are all left out|'^[ab]' -E 'a$'|soak: no test of device matches '^[ab]' without 'a$'\nstatus 1\n
EOF

# Each round's order comes from a seed it prints (CTest starts tests by the costs
# soak.sh writes: the stand-in says that order); --seed runs the same order again.
# Seeds 1 and 2 give two orders of the six.
# order_of ARGS...: the seeds the rounds printed, then the orders the rounds ran in.
order_of() {
  : > "$STANDIN/log"
  bash "$SRC/scripts/soak.sh" -p device "$@" | sed -n -E 's/^round [0-9]+\/[0-9]+, seed ([0-9]+): .*/seed \1/p'
  sed -n 's/^ctest: order /order /p' "$STANDIN/log"
}
order_of -n 2 > "$TESTDIR/two"
seeds=($(awk '$1 == "seed" { print $2 }' "$TESTDIR/two"))
testing "soak.sh, two rounds: two seeds printed, two orders run" "cut -d' ' -f1 $TESTDIR/two" "seed\nseed\norder\norder\n"
every=$(sort "$STANDIN/ctest.tests" | tr '\n' ' ')
while read -r _ order; do
  check "soak.sh: a round's order has every test once" [ "$(tr ' ' '\n' <<< "$order" | sort | tr '\n' ' ')" = "$every" ]
done < <(grep '^order ' "$TESTDIR/two")
for i in 0 1; do
  testing "soak.sh --seed of round $((i + 1)): its order again" "order_of -n 1 --seed ${seeds[$i]:-0}" \
    "seed ${seeds[$i]:-0}\n$(grep '^order ' "$TESTDIR/two" | sed -n "$((i + 1))p")\n"
done
testing "soak.sh --seed 1, two rounds: the same order in both" \
  "order_of -n 2 --seed 1 | sort -u | wc -l" "2\n"
check "soak.sh: seeds 1 and 2 give two orders" \
  eval '[ "$(order_of -n 1 --seed 1 | grep ^order)" != "$(order_of -n 1 --seed 2 | grep ^order)" ]'
finish
