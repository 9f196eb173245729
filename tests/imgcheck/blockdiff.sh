# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# blockdiff in the simulated device: a table of cases, each with its status and what
# it writes; nothing may go to standard output.
. "$HH_SOURCE/tests/imgcheck/common.sh"
cd "$FIX"
random img 10000                      # two whole chunks and a part
cp img img_copy
cp img img_first && flip img_first 0
cp img img_mid && flip img_mid 5000
cp img img_last && flip img_last 9999
head -c 5000 img > prefix5000
cp prefix5000 prefix5000_diff && flip prefix5000_diff 4500
head -c 8192 img > prefix8192
tail -c +101 img > tail100            # img from byte 100 on
: > empty
repeat zeros 9000 0
cp zeros zeros_one && flip zeros_one 8999
missing="open: No such file or directory~"
usage="usage: blockdiff FILE1 OFFSET1 FILE2 OFFSET2~"

run_table /usr/bin/blockdiff "
# name|status|stdout|stderr|file1|offset1|file2|offset2
identical files from the start|0|||img|0|img_copy|0
a file against itself|0|||img|0|img|0
first byte differs|1|||img|0|img_first|0
a byte in the second chunk differs|1|||img|0|img_mid|0
the last byte of the span differs|1|||img|0|img_last|0
second remainder shorter: the rest of the first is not examined|0|||img|0|prefix5000|0
second remainder shorter and differing within it|1|||img|0|prefix5000_diff|0
first remainder a whole multiple of 4096 and shorter|0|||prefix8192|0|img|0
first remainder ends inside a chunk while the second goes on|0|||prefix5000|0|img|0
first remainder shorter and differing within it|1|||prefix5000_diff|0|img|0
offsets that line the spans up|0|||img|100|tail100|0
the same from the second file's side|0|||tail100|0|img|100
offsets one byte apart|1|||img|101|tail100|0
offset at the end of the first file|0|||img|10000|img_first|0
offset beyond the end of the second file|0|||img_first|0|img|20000
the last byte alone through both offsets|1|||img|9999|img_last|9999
negative offset: compared from the start|0|||img|-5|img_copy|0
negative offset on the differing side|1|||img|0|img_first|-1
offset that is no number is 0|0|||img|abc|img_copy|0
offset digits up to the first other character|0|||img|100kB|tail100|0
offset with leading blanks and a plus sign|0|||img|  +100|tail100|0
empty first file|0|||empty|0|img|0
empty second file|0|||img|0|empty|0
both files empty|0|||empty|0|empty|0
a device that never ends against a file of zeros|0|||/dev/zero|0|zeros|0
a device of zeros against a file whose last byte is not|1|||/dev/zero|0|zeros_one|0
/dev/null against a file|0|||/dev/null|0|img|0
a directory opens but cannot be read: reported|1||read: Is a directory~|/|0|img|0
a directory as the second file|1||read: Is a directory~|img|0|/|0
first file a pipe that delivers short reads|0|||pipe:img|0|img|0
second file a pipe that delivers short reads|0|||img|0|pipe:img|0
both pipes, last byte differs|1|||pipe:img|0|pipe:img_last|0
offset on a pipe is refused: read from its start|0|||pipe:img|100|img|0
missing first file: the second is never opened|1||$missing|missing|0|fifo:never|0
missing second file|1||$missing|img|0|missing|0
arguments after the fourth are ignored|0|||img|0|img_copy|0|extra|missing
no arguments|2||$usage|
three arguments|2||$usage|img|0|img
"

# Offsets in 64 bits on both builds: sparse images past 2 GiB and 4 GiB whose only
# byte that is not zero sits just past the offset, against a small file holding it at
# the same place. Read as atoi reads, but a number too large for 64 bits is refused.
marked() { truncate -s "$2" "$1" && printf x | dd of="$1" bs=1 seek="$3" conv=notrunc 2>/dev/null; }
marked marked_small 8192 100
marked past2g $((2**31 + 8192)) $((2**31 + 100))
marked past4g $((2**32 + 8192)) $((2**32 + 100))
run_table /usr/bin/blockdiff "
2^31 lines the spans up past 2 GiB|0|||past2g|2147483648|marked_small|0
2^31 + 1 does not|1|||past2g|2147483649|marked_small|0
2^31 - 1 does not|1|||past2g|2147483647|marked_small|0
2^32 lines the spans up past 4 GiB|0|||past4g|4294967296|marked_small|0
2^32 on the second side, a letter after it|0|||marked_small|0|past4g|4294967296x
2^31 with blanks, a plus sign and a unit after it|0|||past2g|  +2147483648kB|marked_small|0
10^12, past the end: nothing to compare|0|||img|1000000000000|img_first|0
-2^63 is a number: refused by lseek, compared from the start|0|||img|-9223372036854775808|img_copy|0
2^63 is too large|2||$usage|img|9223372036854775808|img_copy|0
-2^63 - 1 is too large|2||$usage|img|-9223372036854775809|img_copy|0
a second offset of 20 digits is too large|2||$usage|img|0|img_copy|99999999999999999999
too large and followed by letters|2||$usage|img|18446744073709551616abc|img_copy|0
too large, with a missing file: usage first|2||$usage|missing|0|missing|18446744073709551616
"

# A read that fails (a flash block with an I/O error) is reported and ends the
# comparison with status 1: what follows it was never compared. Each image holds the
# same bytes as img; flashN fails from byte N on (5000: inside the second chunk).
for at in 0 4096 5000 8192; do cp img flash$at; done
eio="read: Input/output error~"
run_table /usr/bin/blockdiff "
first file fails at its first byte|1||$eio|flash0|0|img|0
second file fails at its first byte|1||$eio|img|0|flash0|0
first file fails inside the second chunk|1||$eio|flash5000|0|img|0
second file fails inside the second chunk|1||$eio|img|0|flash5000|0
second file fails where a chunk starts|1||$eio|img|0|flash4096|0
positioned past the failing place|1||$eio|flash5000|6000|img|6000
a difference before the failing place|1|||img_first|0|flash5000|0
a whole chunk is read: failing just past the span both hold|1||$eio|prefix5000|0|flash5000|0
failing a chunk past the span both hold: never read|0|||prefix5000|0|flash8192|0
" -c "read_fail $FIX/flash0 EIO 0" -c "read_fail $FIX/flash5000 EIO 5000" -c "read_fail $FIX/flash4096 EIO 4096" \
  -c "read_fail $FIX/flash8192 EIO 8192"
finish
