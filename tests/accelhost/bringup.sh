# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# libaccelhost bring-up and shutdown in the simulated device, driven by glstub:
# the requests the display driver sees, the record, the memory cleared, the failures.
. "$HH_SOURCE/tests/accelhost/lib.sh"
. "$HH_SOURCE/tests/accelhost/journals.sh"

out_tail='wait done
---1
---2
---3
fini done
fds: none
'

while read -r type journal line; do
  testing "type $type: what glstub sees" \
    "gl -c 'fb_type $type' -- init=-5 swap wait fini fds | grep -v '^record 0='" \
    "FSAAEnb: -5\n$line\ninit -> 1\nrecord others: kept\n4 MB block at its hint, 12 MB block at its hint\n$out_tail"
  testing "type $type: requests of bring-up and shutdown" "named" "${!journal//%T/$type}"
done <<< "$type_cases"

# The lines the library prints, each in its place among the requests: glstub's
# output goes into the journal itself, line by line.
: > "$STATE/journal"
sim sh "dev '$glstub' init fini >> /sim/journal" > /dev/null
testing "printed lines among the requests" \
  "sed 's/^[0-9.]* //; s/^ioctl fd=[0-9]* //' $STATE/journal | grep -E '^(---|FSAA|DISPLAY|DISP_(COMMAND [01]|LAYER|RGB))'" \
  "DISP_COMMAND 0 0 -> 0\nDISP_COMMAND 1 0 -> 0\nFSAAEnb: 0\nDISPLAY__00\nDISP_RGB_SET 1 0 0 0 320 240 2 4096 1 0 1 -> 0
DISP_COMMAND 0 0 -> 0\nDISP_LAYER_ENABLE 0 0 1 -> 0\n---1\nDISP_LAYER_ENABLE 1 0 1 -> 0\n---2\nDISP_LAYER_ENABLE 2 0 1 -> 0\n---3
DISP_RGB_SET 1 0 0 0 320 240 2 4096 0 0 1 -> 0\nDISP_COMMAND 1 0 -> 0\n"

# The record: the nine words, the addresses those the kernel gave, the rest untouched.
gl -- init=2147483647 > "$TESTDIR/out"
testing "the record's fixed words" \
  "sed -n 's/^record 0=[^ ]* \(1=[^ ]*\) 2=[^ ]* \(3=.*\) 99=[^ ]* \(100=.*\)/\1 \2 \3/p' $TESTDIR/out" \
  "1=0x00000001 3=0x06000000 4=0x00000003 98=0x00000001 100=0x06400000 101=0x0000000c\n"
testing "every other word of the record is kept" "grep '^record others' $TESTDIR/out" "record others: kept\n"
testing "fsaa is printed in signed decimal" "grep FSAAEnb $TESTDIR/out" "FSAAEnb: 2147483647\n"
mapped() { journal | sed -n "s/^mmap .* off=$1 .* -> 0x\(.*\)/0x\1/p"; }
words=$(sed -n 's/^record 0=\([^ ]*\) .* 2=\([^ ]*\) .* 99=\([^ ]*\) .*/\1 \2 \3/p' "$TESTDIR/out")
testing "words 0, 2 and 99 are where the window and the blocks were mapped" \
  "echo $words" "$(mapped 0xc001a000) $(mapped 0x06000000) $(mapped 0x06400000)\n"
testing "the blocks are at their hints" "echo $words | cut -d' ' -f2-" "0xb1000000 0xb1400000\n"

# With the hints taken the blocks land elsewhere, and the record says where.
gl -- occupy init > "$TESTDIR/out"
testing "hints taken: blocks elsewhere" "grep -E '^(occupy|4 MB)' $TESTDIR/out" \
  "occupy 0xb1000000 taken\noccupy 0xb1400000 taken\n4 MB block elsewhere, 12 MB block elsewhere\n"
words=$(sed -n 's/^record .* 2=\([^ ]*\) .* 99=\([^ ]*\) .*/\1 \2/p' "$TESTDIR/out")
testing "hints taken: words 2 and 99 hold the addresses obtained" \
  "echo $words" "$(mapped 0x06000000) $(mapped 0x06400000)\n"

# Memory: marker around and inside every region; bring-up clears exactly the regions.
# The register window's offset, above 2^31, must reach the kernel unchanged to land here.
make_nodes
fill "$STATE/mem" 0x5600000-4096 153600+8192
fill "$STATE/mem" 0x6000000-4096 0x1000000+4096
fill "$STATE/ga3d" 0xc001a000-4096 8192+8192
gl -- init > /dev/null
while read -r node off len want; do
  testing "$node at $off, $len bytes: $want" "region $STATE/$node $off $len" "$want\n"
done <<'EOF'
mem 0x5600000-4096 4096 marker
mem 0x5600000 153600 zero
mem 0x5600000+153600 4096 marker
mem 0x6000000-4096 4096 marker
mem 0x6000000 0x400000 zero
mem 0x6400000 0xc00000 zero
ga3d 0xc001a000-4096 4096 marker
ga3d 0xc001a000 8192 zero
ga3d 0xc001c000 4096 marker
EOF

# Failures: the line, its stream, the status, and what was unmapped first.
status() { "$@" > "$TESTDIR/stdout" 2> "$TESTDIR/stderr"; echo "status $?"; cat "$TESTDIR/stdout"; sed 's/^/stderr: /' "$TESTDIR/stderr"; }
while IFS='|' read -r what opts want unmapped; do
  testing "$what: line, stream, status" "status gl $opts -- init" "$want"
  testing "$what: unmapped first" "journal | sed -n 's/^munmap .* len=//p' | tr '\n' ' '" "$unmapped"
done <<'EOF'
no /dev/fb0|--no fb0|status 255\nerror: failed to open /dev/fb0\n|
no /dev/ga3d|--no ga3d|status 255\nstderr: open /dev/ga3d failed: No such file or directory\n|
no /dev/mem|--no mem|status 255\nstderr: open /dev/mem failed: No such file or directory\n|
display memory refused|-c 'mmap_refuse 0x05600000'|status 255\nmmap 0x05600000 failed\n|
register window refused|-c 'mmap_refuse 0xc001a000'|status 255\nmmap 0xc001a000 failed\n|153600 
4 MB block refused|-c 'mmap_refuse 0x06000000'|status 255\nmmap 0x06000000 failed\n|153600 8192 
12 MB block refused|-c 'mmap_refuse 0x06400000'|status 255\nmmap 0x06400000 failed\n|153600 8192 4194304 
EOF
gl --no fb0 -- init > /dev/null
testing "no /dev/fb0: nothing else is opened or touched" "journal" "open /dev/fb0 O_RDWR|O_CLOEXEC -> -1 ENOENT\n"
gl -c 'mmap_refuse 0x05600000' -- init > /dev/null
testing "display memory refused: nothing is filled or kept" "journal | grep -c '^mmap'" "1\n"
finish
