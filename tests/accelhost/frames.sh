# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# libaccelhost's frame hooks, direction probe and OS shims in the simulated device.
. "$HH_SOURCE/tests/accelhost/lib.sh"

# What one flip wait sent and slept, between bring-up and shutdown.
waits() { journal | grep -E '^(ioctl .*DISP_WAIT_PATCHED|usleep|DISP_WAIT_PATCHED)' | sed 's/^ioctl fd=[0-9-]* DISP_WAIT_PATCHED //'; }

# scenario lines | expected requests and sleeps. "Not yet" is any non-zero answer
# that can clear; a descriptor or request the driver can never take ends the wait.
# Past 20 requests the simulated driver ends a wait that should have stopped.
while IFS='|' read -r what scenario want; do
  eval "opts=($scenario)"
  gl -c 'usleep record' -c 'fb_wait_max 20' "${opts[@]}" -- init wait fini > "$TESTDIR/out"
  testing "flip wait, $what" "waits" "$want"
  check "flip wait, $what: returns" grep -qx 'wait done' "$TESTDIR/out"
done <<'EOF'
answered at once|-c 'fb_notyet 0'|1 1 1 0 -> 0\n
three EAGAIN|-c 'fb_notyet 3'|1 1 1 0 -> -1 EAGAIN\nusleep 10\n1 1 1 0 -> -1 EAGAIN\nusleep 10\n1 1 1 0 -> -1 EAGAIN\nusleep 10\n1 1 1 0 -> 0\n
three EINTR|-c 'fb_notyet 3' -c 'fb_notyet_errno EINTR'|1 1 1 0 -> -1 EINTR\nusleep 10\n1 1 1 0 -> -1 EINTR\nusleep 10\n1 1 1 0 -> -1 EINTR\nusleep 10\n1 1 1 0 -> 0\n
two EIO|-c 'fb_notyet 2' -c 'fb_notyet_errno EIO'|1 1 1 0 -> -1 EIO\nusleep 10\n1 1 1 0 -> -1 EIO\nusleep 10\n1 1 1 0 -> 0\n
two positive answers|-c 'fb_notyet 2' -c 'fb_notyet_errno 0'|1 1 1 0 -> 1\nusleep 10\n1 1 1 0 -> 1\nusleep 10\n1 1 1 0 -> 0\n
driver says ENOTTY|-c 'fb_wait_error ENOTTY'|1 1 1 0 -> -1 ENOTTY\n
driver says EINVAL|-c 'fb_wait_error EINVAL'|1 1 1 0 -> -1 EINVAL\n
driver says EFAULT|-c 'fb_wait_error EFAULT'|1 1 1 0 -> -1 EFAULT\n
driver says ENODEV|-c 'fb_wait_error ENODEV'|1 1 1 0 -> -1 ENODEV\n
driver says EBADF|-c 'fb_wait_error EBADF'|1 1 1 0 -> -1 EBADF\n
EOF

# After shutdown the descriptor is gone: one request that fails, no polling.
gl -c 'usleep record' -c 'fb_wait_max 20' -- init fini wait > "$TESTDIR/out"
testing "flip wait after shutdown: one failed request" \
  "named | sed -n '/^close fd=a .dev.fb0/,\$p' | tail -n +2" \
  "ioctl fd=-1 DISP_WAIT_PATCHED -> -1 EBADF\n"
check "flip wait after shutdown: returns" grep -qx 'wait done' "$TESTDIR/out"

testing "swap sends layer 1 on, nothing else" \
  "gl -- init swap swap > /dev/null; named | sed -n '/RGB_SET/,\$p' | tail -n +2" \
  "ioctl fd=a DISP_LAYER_ENABLE 1 1 1 -> 0\nioctl fd=a DISP_LAYER_ENABLE 1 1 1 -> 0\n"

# frames=N: the driver's usual round of swap and wait.
gl -c 'fb_notyet 1' -- init frames=3 > /dev/null
testing "three frames" "journal | sed -n '/RGB_SET/,\$p' | tail -n +2 | cut -d' ' -f3-" \
  "DISP_LAYER_ENABLE 1 1 1 -> 0\nDISP_WAIT_PATCHED 1 1 1 0 -> -1 EAGAIN\nDISP_WAIT_PATCHED 1 1 1 0 -> 0
DISP_LAYER_ENABLE 1 1 1 -> 0\nDISP_WAIT_PATCHED 1 1 1 0 -> 0\nDISP_LAYER_ENABLE 1 1 1 -> 0\nDISP_WAIT_PATCHED 1 1 1 0 -> 0\n"

# Sleep: ms x 1000 microseconds, at least 1; beyond 4294967 ms the product no longer
# fits usleep's 32 bits, and the time asked for is slept in parts. The count is signed:
# one below 0 (a frame delay that went negative) sleeps as 0 does.
sleeps() { journal | sed -n 's/^usleep //p' | awk '{ n++; s += $1; if ($1 > m) m = $1 } END { printf "%d call(s), %.0f us in all, longest %.0f\n", n, s, m }'; }
while read -r ms want; do
  for entry in sleep ossleep; do
    gl -c 'usleep skip' -- "$entry=$ms" > /dev/null
    testing "$entry $ms ms" "sleeps" "$want\n"
  done
done <<'EOF'
0 1 call(s), 1 us in all, longest 1
1 1 call(s), 1000 us in all, longest 1000
2500 1 call(s), 2500000 us in all, longest 2500000
4294967 1 call(s), 4294967000 us in all, longest 4294967000
4294968 2 call(s), 4294968000 us in all, longest 4294967295
2147483647 500 call(s), 2147483647000 us in all, longest 4294967295
-1 1 call(s), 1 us in all, longest 1
-1000 1 call(s), 1 us in all, longest 1
-2147483648 1 call(s), 1 us in all, longest 1
EOF

# Tick: the low 32 bits of seconds x 1000 + microseconds / 1000, right past 2038
# (2^31 s) through the kernel's 64-bit clock. The C library's gettimeofday fails there.
while read -r sec usec want; do
  testing "tick at $sec s $usec us" "gl -c 'tod $sec $usec' -- tick" "tick $want\n"
done <<'EOF'
0 0 0
0 999 0
1 999999 1999
4294968 0 704
1767225600 500000 1994041844
2147483647 999999 4294967295
2147483648 0 0
2147483648 1000 1
3000000000 123456 2112827515
4294967296 5000 5
EOF
# A kernel without the 64-bit clock: gettimeofday, right until 2038; past it, 0
# rather than whatever the stack held.
while read -r sec usec want; do
  testing "tick without the 64-bit clock at $sec s $usec us" \
    "gl -c 'tod $sec $usec' -c 'clock64_error ENOSYS' -- tick" "tick $want\n"
done <<'EOF'
1 999999 1999
1767225600 500000 1994041844
2147483647 999999 4294967295
2147483648 1000 0
3000000000 123456 0
EOF

# Window size: 320 x 240 whatever the direction and whatever the handle.
for type in 0 17; do
  testing "window sizes, type $type" \
    "gl -c 'fb_type $type' -- size ossize init size ossize window | grep -i size" \
    "size 320 240\nos size 320 240\nsize 320 240\nos size 320 240\nwindow 1 new, size 320 240\n"
done
testing "each window is a new block" "gl -- window window window" \
  "window 1 new, size 320 240\nwindow 2 new, size 320 240\nwindow 3 new, size 320 240\n"

# The no-op entries: nothing printed, nothing sent.
gl -- init fini > /dev/null
journal > "$TESTDIR/plain"
testing "fake OS, display address and window do nothing" \
  "gl -- fake init fake address=0x12345678 setwindow=0 setwindow=0xffffffff fake fini | grep -v '^record 0='; journal | diff - $TESTDIR/plain && echo same" \
  "FSAAEnb: 0\nDISPLAY__00\ninit -> 1\nrecord others: kept\n4 MB block at its hint, 12 MB block at its hint\n---1\n---2\n---3\nfini done\nsame\n"

# glstub without steps: a driver's short life, start to end.
testing "a short life: what the driver gets" \
  "gl -c 'tod 1 999999' -c 'usleep record' -- | grep -v '^record 0='" \
  "FSAAEnb: 0\nDISPLAY__00\ninit -> 1\nrecord others: kept\n4 MB block at its hint, 12 MB block at its hint
tick 1999\nsize 320 240\nos size 320 240\nwindow 1 new, size 320 240\nwindow 2 new, size 320 240\n---1\n---2\n---3\nfini done\n"
testing "a short life: three frames and a sleep between bring-up and shutdown" \
  "named | sed -n '/RGB_SET .* 1 0 1 ->/,/DISP_COMMAND 0 0/p' | sed '1d;\$d'" \
  "ioctl fd=a DISP_LAYER_ENABLE 1 1 1 -> 0\nioctl fd=a DISP_WAIT_PATCHED 1 1 1 0 -> 0\nioctl fd=a DISP_LAYER_ENABLE 1 1 1 -> 0
ioctl fd=a DISP_WAIT_PATCHED 1 1 1 0 -> 0\nioctl fd=a DISP_LAYER_ENABLE 1 1 1 -> 0\nioctl fd=a DISP_WAIT_PATCHED 1 1 1 0 -> 0\nusleep 16000\n"

# The direction probe: asked once per process, on its own descriptor.
testing "probe before bring-up, then cached" \
  "gl -c 'fb_type 17' -- direction direction > /dev/null; named" \
  "open /dev/fb0 O_RDWR|O_CLOEXEC -> fd=a\nioctl fd=a DISP_GET_TYPE 17 -> 0\nioctl fd=a DISP_COMMAND 6 0 -> 0\nclose fd=a /dev/fb0\n"
testing "probe before bring-up answers" "gl -c 'fb_type 17' -- direction direction" "direction 1\ndirection 1\n"
# A probe without an answer says upright, once.
testing "probe without /dev/fb0: upright" "gl --no fb0 -- direction direction; named" \
  "direction 0\ndirection 0\nopen /dev/fb0 O_RDWR|O_CLOEXEC -> -1 ENOENT\n"
testing "probe whose request fails: upright, asked once" \
  "gl -c 'fb_type 17' -c 'fb_type_error EIO' -- direction direction; named" \
  "direction 0\ndirection 0\nopen /dev/fb0 O_RDWR|O_CLOEXEC -> fd=a\nioctl fd=a DISP_GET_TYPE -> -1 EIO\nclose fd=a /dev/fb0\n"
# Any answer but a failure is a success: a driver may return a positive value. Only the
# low byte of the word it filled counts then too.
while read -r ret type want; do
  testing "probe answered $ret with type $type: direction $want" \
    "gl -c 'fb_type $type' -c 'fb_type_ret $ret' -- direction direction" "direction $want\ndirection $want\n"
  testing "probe answered $ret with type $type: code 6 only when turned" \
    "journal | grep -c 'DISP_COMMAND 6 0'" "$want\n"
done <<'EOF'
1 17 1
4 4369 1
2147483647 17 1
1 16 0
1 0 0
EOF
# hold=PATH keeps the display up until PATH appears: nothing is shut down before it.
# The mark comes once the driver has slept through the library twice while it holds
# (its records of the sleeps), so a shutdown on the way into the hold, or by a sleep,
# shows before the mark.
mkdir -p "$STATE" && : > "$STATE/journal"
sim -c 'usleep record' sh "dev '$glstub' init hold=/tmp/down fini > /tmp/out &
  simwait -n 2 ' usleep 20000\$'
  simrec mark; touch /tmp/down; wait; cat /tmp/out" > "$TESTDIR/out"
testing "hold: shutdown only after the file appears" \
  "journal | grep -E '^(mark|ioctl .*DISP_COMMAND)' | cut -d' ' -f1,3-4" \
  "ioctl DISP_COMMAND 0\nioctl DISP_COMMAND 1\nmark\nioctl DISP_COMMAND 0\nioctl DISP_COMMAND 1\n"
check "hold: says what it waits for, then shuts down" grep -qz 'holding until /tmp/down.*fini done' "$TESTDIR/out"
finish
