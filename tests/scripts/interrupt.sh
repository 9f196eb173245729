# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The demonstrations and fetch-debs, interrupted at a chosen point (stand-ins for the
# build, qemu and the package tools, and a device script that says when the simulated
# device runs it; tests/lib/interrupt.sh): Ctrl-C or SIGTERM ends the step under way
# and the script at once, saying so, with nothing left running; an unpack interrupted
# or killed outright leaves the old packages whole, and the next run makes the new.
. "$HH_SOURCE/tests/lib/testlib.sh"
. "$HH_SOURCE/tests/lib/interrupt.sh"
private_tree scripts vmdev simdev
guest_inputs
standins cmake qemu-system-arm arm-linux-gnueabi-gcc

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
finish
