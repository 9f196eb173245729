# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# tallyfile in the simulated device: a table of cases, each with its status, its line
# on standard output and what it writes on standard error.
. "$HH_SOURCE/tests/imgcheck/common.sh"
cd "$FIX"
printf abc > abc
: > empty
printf '\310' > one200
for n in 257 258 4095 4096 4097 70000; do repeat ff$n $n 255; done
repeat one65536 65536 1
repeat one65537 65537 1
missing="open: No such file or directory~"

run_table /usr/bin/tallyfile "
# name|status|stdout|stderr|arguments
an empty file prints 0|0|0~||empty
\"abc\" prints 294|0|294~||abc
a single byte|0|200~||one200
257 bytes of 255 print 65535|0|65535~||ff257
258 bytes of 255 wrap to 254|0|254~||ff258
65536 bytes of 1 wrap to 0|0|0~||one65536
65537 bytes of 1 print 1|0|1~||one65537
4095 bytes of 255: one short of a chunk|0|$((4095 * 255 % 65536))~||ff4095
4096 bytes of 255: one whole chunk|0|$((4096 * 255 % 65536))~||ff4096
4097 bytes of 255: one byte into the next chunk|0|$((4097 * 255 % 65536))~||ff4097
70000 bytes of 255 wrap many times|0|$((70000 * 255 % 65536))~||ff70000
a pipe that delivers short reads|0|$((70000 * 255 % 65536))~||pipe:ff70000
/dev/null prints 0|0|0~||/dev/null
a directory opens but cannot be read: no sum|1||read: Is a directory~|/
a file that does not exist|1||$missing|missing
arguments after the first are ignored|0|294~||abc|missing
no argument|1||usage: tallyfile FILE~|
"

# A read that fails (a flash block with an I/O error) ends with status 1 and no sum:
# a partial one would pass for the image's. flashN fails from byte N on.
for at in 0 4096 5000 69999; do cp ff70000 flash$at; done
eio="read: Input/output error~"
run_table /usr/bin/tallyfile "
fails at the first byte|1||$eio|flash0
fails where the second chunk starts|1||$eio|flash4096
fails inside the second chunk|1||$eio|flash5000
fails at the last byte|1||$eio|flash69999
another file is summed as usual|0|$((70000 * 255 % 65536))~||ff70000
" -c "read_fail $FIX/flash0 EIO 0" -c "read_fail $FIX/flash4096 EIO 4096" -c "read_fail $FIX/flash5000 EIO 5000" \
  -c "read_fail $FIX/flash69999 EIO 69999"

# A line that cannot be written: status 1 and the failure on standard error.
while IFS='|' read -r name redirect want; do
  testing "$name" "sim sh 'cd \"$FIX\"; dev /usr/bin/tallyfile abc $redirect; echo status \$?' 2>&1" "$want"
done <<'EOF'
standard output full|> /dev/full|write: No space left on device\nstatus 1\n
standard output closed|>&-|write: Bad file descriptor\nstatus 1\n
standard output closed, standard error too|>&- 2>&-|status 1\n
EOF
finish
