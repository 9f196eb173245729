# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# screentext in the simulated device, drawing into its /dev/mem.
# Arguments: the glyph printer (a target program) and pixels.py.
. "$HH_SOURCE/tests/lib/testlib.sh"
glyphs=$1 pixels=$2
tool=/usr/bin/screentext
window=$((0x5600000)) window_bytes=230400

# Runs the tool; prints its standard output, its status, then its standard error.
st() { sim run $tool "$@" 2>"$TESTDIR/err"; echo "status $?"; cat "$TESTDIR/err"; }
blank_screen() {
  dd if=/dev/zero of="$STATE/mem" bs=$window_bytes count=1 seek=$window oflag=seek_bytes conv=notrunc status=none
}
# pixels RECT...: the screen's rectangles and the count of lit pixels elsewhere.
pixels() { python3 "$pixels" "$STATE/mem" "$@"; }
# glyph_rows TEXT [ROWS]: the picture the font table gives for TEXT.
glyph_rows() { $EMU "$glyphs" "$1" | head -n "${2:-8}"; }

for args in "" "1" "1 2"; do
  testing "fewer than three arguments ($args): usage, status 2" \
    "st $args" "status 2\nusage: screentext X Y TEXT\n"
done

testing "no /dev/mem: one line naming it, status 1" \
  "sim --no mem run $tool 0 0 A 2>&1; echo status \$?" "open /dev/mem: No such file or directory\nstatus 1\n"

: > "$STATE/journal"
testing "mapping refused: one line naming it, status 1" \
  "sim -c 'mmap_refuse 0x5600000' run $tool 0 0 A 2>&1; echo status \$?" \
  "mmap /dev/mem: Cannot allocate memory\nstatus 1\n"

# Started without standard error (or any standard descriptor), the failure line must
# not land in /dev/mem, which would otherwise take the free number 2: physical memory
# at address 0 stays as it was, and /dev/mem gets a number of its own.
for closed in "2>&-" "<&- >&- 2>&-"; do
  : > "$STATE/journal"
  dd if=/dev/zero of="$STATE/mem" bs=4096 count=1 conv=notrunc status=none
  testing "mapping refused, started with $closed: status 1" \
    "sim -c 'mmap_refuse 0x5600000' sh 'dev $tool 0 0 A $closed; echo status \$?'" "status 1\n"
  check "mapping refused, started with $closed: nothing written at address 0" \
    cmp -s -n 4096 "$STATE/mem" /dev/zero
  testing "mapping refused, started with $closed: /dev/mem above the standard three" \
    "journal | grep '^open' | sed -E 's/fd=([3-9]|[1-9][0-9]+)\$/fd=3 or more/'" "open /dev/mem O_RDWR -> fd=3 or more\n"
done

: > "$STATE/journal"
blank_screen
testing "draws silently with status 0" "st 0 0 A" "status 0\n"
testing "maps the display window read-write and shared" \
  "journal | grep '^mmap' | sed 's/ -> .*//'" \
  "mmap /dev/mem off=0x05600000 len=230400 prot=0x3 flags=0x1 hint=(nil)\n"
# O_RDWR and nothing more: O_SYNC would make the display mapping uncached on the device.
testing "opens /dev/mem read-write, without O_SYNC" \
  "journal | grep '^open' | sed -E 's/fd=([3-9]|[1-9][0-9]+)\$/fd=3 or more/'" "open /dev/mem O_RDWR -> fd=3 or more\n"

testing "A at 0,0" "pixels 0,0,9,9" \
"..XXX....
.XX.XX...
XX...XX..
XX...XX..
XXXXXXX..
XX...XX..
XX...XX..
.........
.........

elsewhere 0\n"

# Arguments after the third are ignored.
blank_screen
sim run $tool 3 4 "" more words
testing "an empty text draws nothing" "pixels" "elsewhere 0\n"

# x y args, then where the text lands.
while read -r x y at_x at_y; do
  blank_screen
  sim run $tool "${x//_/ }" "${y//_/ }" 'Ag'
  testing "coordinates '${x//_/ }' '${y//_/ }' are taken as $at_x,$at_y" \
    "pixels $at_x,$at_y,16,8" "$(glyph_rows Ag)\n\nelsewhere 0\n"
done <<'CASES'
abc xyz 0 0
12abc 3x 12 3
__20 +5 20 5
-0 0.9 0 0
x7 _-_4 0 0
CASES

# Beyond the int range a coordinate stops at its ends, as on the 32-bit device, on
# every build: the text lies off the screen. (Cut to 32 bits, the first would be 10.)
for xy in "4294967306 10" "10 4294967306" "-4294967286 10" "99999999999999999999 0" "0 -99999999999999999999" \
          "18446744073709551626 8"; do
  blank_screen
  sim run $tool $xy 'Ag'
  testing "coordinates $xy, beyond the int range: nothing drawn" "pixels" "elsewhere 0\n"
done

blank_screen
sim run $tool 10 10 $'A\nB'
testing "a newline draws the filled ring and the line goes on" \
  "pixels 10,10,24,8" \
"..XXX.....XXXX..XXXXXX..
.XX.XX...X....X.XX...XX.
XX...XX.X..XX..XXX...XX.
XX...XX.X.XXXX.XXXXXXX..
XXXXXXX.X.XXXX.XXX...XX.
XX...XX.X..XX..XXX...XX.
XX...XX..X....X.XXXXXX..
..........XXXX..........

elsewhere 0\n"

blank_screen
sim run $tool 0 30 $'\t\x01\x0e \xc3\xa9A'
testing "blank codes and codes from 128 only advance" "pixels 48,30,8,8" "$(glyph_rows A)\n\nelsewhere 0\n"

blank_screen
sim run $tool 50 50 A
sim run $tool 50 50 V
testing "a text drawn over another merges with it" "pixels 50,50,8,8" \
"XXXXXXX.
XXX.XXX.
XX...XX.
XXX.XXX.
XXXXXXX.
XXXXXXX.
XX.X.XX.
........

elsewhere 0\n"
first=$(pixels 0,0,320,240 | md5sum)
sim run $tool 50 50 V
check "drawing the same text again changes nothing" [ "$(pixels 0,0,320,240 | md5sum)" = "$first" ]

blank_screen
sim run $tool 316 10 A
testing "a cell past the right edge goes on at the left edge a row down" \
  "pixels 316,10,4,8 0,11,4,8" \
"..XX\n.XX.\nXX..\nXX..\nXXXX\nXX..\nXX..\n....\n
X...\nXX..\n.XX.\n.XX.\nXXX.\n.XX.\n.XX.\n....\n
elsewhere 0\n"

# Bytes either side of the window: a stray write would land here.
canary=$TESTDIR/canary
head -c 4096 /dev/zero | tr '\0' 'w' > "$canary"
dd if="$canary" of="$STATE/mem" bs=4096 count=1 seek=$((window - 4096)) oflag=seek_bytes conv=notrunc status=none
dd if="$canary" of="$STATE/mem" bs=4096 count=1 seek=$((window + window_bytes)) oflag=seek_bytes conv=notrunc status=none
blank_screen
long=$(printf '@%.0s' $(seq 100))
for args in "0 236 $long" "-5 -3 @@@" "300 239 @@@@@@" "-1000 100 $long" "0 -8 $long" "2147483647 2147483647 @" "-2147483648 0 @"; do
  testing "clipped at the window's ends: $(echo "$args" | cut -c1-24)" "st $args" "status 0\n"
done
check "nothing written before the window" cmp -s -n 4096 -i $((window - 4096)):0 "$STATE/mem" "$canary"
check "nothing written after the window" cmp -s -n 4096 -i $((window + window_bytes)):0 "$STATE/mem" "$canary"

blank_screen
sim run $tool 8 236 Ag
testing "rows below the bottom edge are left out" "pixels 8,236,16,8" "$(glyph_rows Ag 4)\n\nelsewhere 0\n"
finish
