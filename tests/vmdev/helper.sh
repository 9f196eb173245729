# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The booted device under the kernel's helper: one boot runs every case (cases.sh), the
# host then checks each. The display driver's expected requests are the sandbox tests'
# own, and screentext's screens are compared with the sandbox's byte for byte.
. "$HH_SOURCE/tests/vmdev/booted.sh"
. "$HH_SOURCE/tests/vmdev/hotplug.sh"
. "$HH_SOURCE/tests/accelhost/journals.sh"
. "$HH_SOURCE/tests/imgcheck/rows.sh"
booted_start vmdev_booted_helper

# Raw requests: name|node|request and words|answer|journal (records joined by ";").
cat > "$TESTDIR/requests" <<'EOF2'
a display command|/dev/fb0|0x4008445a 7 8|0|ioctl DISP_COMMAND 7 8 -> 0;close /dev/fb0;
a layer switched|/dev/fb0|0x400c444d 2 1 1|0|ioctl DISP_LAYER_ENABLE 2 1 1 -> 0;close /dev/fb0;
the layer record|/dev/fb0|0x402c444e 1 0 0 0 320 240 2 4096 1 0 1|0|ioctl DISP_RGB_SET 1 0 0 0 320 240 2 4096 1 0 1 -> 0;close /dev/fb0;
the type word filled|/dev/fb0|0x80044460|0 0|ioctl DISP_GET_TYPE 0 -> 0;close /dev/fb0;
a command from a bad pointer|/dev/fb0|0x4008445a bad|-1 EFAULT|ioctl DISP_COMMAND -> -1 EFAULT;close /dev/fb0;
the type word to a bad pointer|/dev/fb0|0x80044460 bad|-1 EFAULT|ioctl DISP_GET_TYPE 0 -> -1 EFAULT;close /dev/fb0;
an unknown number|/dev/fb0|0x4008445b 1 2|-1 ENOTTY|ioctl 0x4008445b -> -1 ENOTTY;close /dev/fb0;
the command with a 4-byte size|/dev/fb0|0x4004445a 1|-1 ENOTTY|ioctl 0x4004445a -> -1 ENOTTY;close /dev/fb0;
the command as a read|/dev/fb0|0x8008445a|-1 ENOTTY|ioctl 0x8008445a -> -1 ENOTTY;close /dev/fb0;
the type word as a write|/dev/fb0|0x40044460 1|-1 ENOTTY|ioctl 0x40044460 -> -1 ENOTTY;close /dev/fb0;
a display request to the accelerator|/dev/ga3d|0x4008445a 0 0|-1 ENOTTY|close /dev/ga3d;
EOF2
# Screens: x|y|text, drawn on a cleared display memory in both devices.
cat > "$TESTDIR/screens" <<'EOF2'
8|8|Handheld userland demo
300|100|wraps past the right edge
0|236|cut at the bottom
EOF2

# What the device gets: the case script and its tables, and the image check tools'
# tables with their fixtures, as the sandbox's tests make them.
in=$TESTDIR/in
mkdir -p "$in"
imgcheck="blockdiff tallyfile"
for t in $imgcheck; do
  HH_TABLES=$TESTDIR/tables/$t bash "$HH_SOURCE/tests/imgcheck/$t.sh" > /dev/null
done
tar -C "$TESTDIR/tables" -cf "$in/tables.tar" .
cp "$HH_SOURCE/tests/imgcheck/run_cases.sh" "$in/"
cut -d'|' -f1-3 "$TESTDIR/requests" > "$in/requests"
hotplug_inputs "$in"
printf '%s\n' "$type_cases" > "$in/types"
random_bytes 300000 flash > "$in/image"
cp "$TESTDIR/screens" "$HH_SOURCE/tests/vmdev/cases.sh" "$in/"
files=()
for f in "$in"/*; do files+=(-f "$f"); done
boot "the helper's boot" "${files[@]}" sh 'sh /vmdev/in/cases.sh' || { finish; exit 1; }
check "the case script ended with status 0" [ "$("$VMDEV" -s "$STATE" status)" = 0 ]
out=$STATE/out c=$out/c
[ -d "$c" ] || { fail "the device brought no cases back"; finish; exit 1; }

# The display driver's view: the sandbox's expected journal, less what only the sandbox
# sees (descriptor numbers, /dev/mem), with the accelerator mapping as the kernel
# records it (MAP_SHARED 0x1, MAP_LOCKED 0x2000).
kernel_view() {
  while read -r what rest; do
    case "$what $rest" in
      "ioctl "*) echo "ioctl ${rest#fd=? }" ;;
      close\ fd=?\ /dev/mem) ;;
      "close "*) echo "close ${rest#fd=? }" ;;
      "mmap /dev/ga3d "*)
        set -- $rest
        flags=${5#flags=}
        echo "mmap /dev/ga3d $2 $3$(((flags & 1)) && echo ' shared')$(((flags & 0x2000)) && echo ' locked') -> 0" ;;
    esac
  done
}
glstub_tail='wait done\n---1\n---2\n---3\nfini done\nfds: none\n'
while read -r type journal line; do
  testing "type $type: what the graphics driver sees" "grep -v '^record 0=' $c/type$type.out" \
    "FSAAEnb: -5\n$line\ninit -> 1\nrecord others: kept\n4 MB block at its hint, 12 MB block at its hint\n$glstub_tail"
  testing "type $type: the kernel driver's requests are the sandbox's" "cat $c/type$type.journal" \
    "$(printf '%s' "${!journal//%T/$type}" | kernel_view)\n"
done <<< "$type_cases"

testing "flip wait: asked again while not yet" "grep -c 'DISP_WAIT_PATCHED 1 1 1 0 -> -1 EAGAIN' $c/notyet.journal; tail -5 $c/notyet.out" \
  "2\nwait done\n---1\n---2\n---3\nfini done\n"
testing "flip wait: then taken" "grep -c 'DISP_WAIT_PATCHED 1 1 1 0 -> 0' $c/notyet.journal" "1\n"

while IFS='|' read -r name node req answer records; do
  testing "request: $name" "grep '^$name|' $c/requests" "$name|$answer|$records\n"
done < "$TESTDIR/requests"

# Bring-up through the real /dev/mem and the accelerator driver's window.
testing "bring-up clears display memory, blocks and register window, and no more" "cat $c/memory" \
  "zero\nmarker\nzero\nzero\n0\n"

# screentext: the booted device's display memory against the sandbox's.
n=0
while IFS='|' read -r x y text; do
  n=$((n + 1))
  rm -f "$STATE/sim/mem"
  "$SIMDEV" -b "$HH_BUILD" -s "$STATE/sim" run /usr/bin/screentext "$x" "$y" "$text" > /dev/null
  dd if="$STATE/sim/mem" bs=4096 skip=$((0x5600000 / 4096)) count=57 2>/dev/null | head -c 230400 > "$TESTDIR/sim.$n"
  testing "screen '$text' at $x,$y: status" "cat $c/screen.$n.status" "0\n"
  check "screen '$text' at $x,$y: something drawn" [ "$(tr -d '\0' < "$c/screen.$n" | wc -c)" -gt 0 ]
  check "screen '$text' at $x,$y: the same bytes as in the sandbox" cmp -s "$c/screen.$n" "$TESTDIR/sim.$n"
done < "$TESTDIR/screens"

# sdmgr and the real FAT card.
testing "sdmgr: a real vfat mount of the card's first partition, once" \
  "sed 's/^\(\/dev\/mmcblk0p1 \/mnt\/sd vfat\) .*/\1/' $c/sdmgr" \
  "Mount device...\nstatus 0\n/dev/mmcblk0p1 /mnt/sd vfat\nstatus 0\n1\nREADME.TXT\nstatus 0\n0\n"
check "sdmgr: mounted with the device's options" grep -q ' /mnt/sd vfat rw,noatime,.*iocharset=utf8' "$c/sdmgr"
testing "sdmgr: its log at LOG_INFO, the mount table read each time" "grep -c 'user.info sdmgr: CheckMount(dev=0)' $STATE/out/syslog" "2\n"

# The flash volume through UBI.
sum=$(od -An -v -tu1 "$TESTDIR/in/image" | tr -s ' ' '\n' | awk 'NF { s += $1 } END { print s % 65536 }')
testing "flash: the image checked through /dev/ubiblock0" "cat $c/flash" \
  "same 0\n$sum\nvolume as file 0\nbad byte 1\nafter it 0\n"

# The image check tools: each row's status, standard output and standard error.
for t in $imgcheck; do
  check_rows "$TESTDIR/tables/$t/table" "$c/table.$t" "$t: "
done

check_hotplug "kernel's helper"
finish
