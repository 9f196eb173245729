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
a directory opens but cannot be read: 0|0|0~||/
a file that does not exist|1||$missing|missing
arguments after the first are ignored|0|294~||abc|missing
no argument|1||usage: tallyfile FILE~|
"
finish
