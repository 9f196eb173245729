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
a directory reads as nothing|0|||/|0|img|0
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
finish
