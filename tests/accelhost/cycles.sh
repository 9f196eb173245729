# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# libaccelhost brought up and shut down again and again in one process.
. "$HH_SOURCE/tests/accelhost/lib.sh"

commands() { journal | sed -n 's/^ioctl fd=[0-9]* DISP_COMMAND \([0-9]*\) 0 .*/\1/p' | tr '\n' ' '; }

# Code 6 once per process, code 5 at every shutdown of a turned display.
gl -c 'fb_type 17' -- init swap wait fini init swap wait fini direction > "$TESTDIR/out"
testing "turned, two cycles: display commands" "commands" "0 6 1 0 5 1 0 1 0 5 1 "
testing "turned, two cycles: the type is asked once" "journal | grep -c DISP_GET_TYPE" "1\n"
testing "turned, two cycles: the layer stays turned" "grep -E 'DISPLAY|direction' $TESTDIR/out" "DISPLAY__90\nDISPLAY__90\ndirection 1\n"
testing "turned, two cycles: both records filled" "grep -c '^record others: kept' $TESTDIR/out" "2\n"
gl -- init fini init fini > /dev/null
testing "upright, two cycles: display commands" "commands" "0 1 0 1 0 1 0 1 "

# Probed by the driver first: bring-up asks no more.
gl -c 'fb_type 17' -- direction init fini > /dev/null
testing "turned, probed before bring-up" "commands" "6 0 1 0 5 1 "

# Every descriptor and mapping of a cycle goes with its shutdown.
testing "nothing held after shutdown" "gl -- fds init fds fini fds | grep ^fds" \
  "fds: none\nfds: /dev/fb0 /dev/ga3d /dev/mem\nfds: none\n"
# A second shutdown finds nothing to release: no unmapping of what may now live there.
gl -- init fini occupy fini held > "$TESTDIR/out"
testing "shutdown twice: the second releases nothing" \
  "named | sed -n '/^close fd=a .dev.fb0/,\$p' | tail -n +2 | grep -Ev '^ioctl fd=-1 DISP_'" ""
testing "shutdown twice: memory mapped in between stays" "tail -1 $TESTDIR/out" \
  "0xb1000000 held, 0xb1400000 held\n"

gl -c 'fb_notyet 1' -- cycle=1 count cycle=100 count fds > "$TESTDIR/out"
testing "100 cycles: descriptors and mappings do not grow" \
  "grep ^descriptors $TESTDIR/out | uniq -c | awk '{ print \$1 }'" "2\n"
testing "100 cycles: nothing held at the end" "grep ^fds $TESTDIR/out" "fds: none\n"
testing "100 cycles: every mapping undone" \
  "journal | awk '/^mmap/ { m++ } /^munmap/ { u++ } /^close/ { c++ } END { print m, u, c }'" \
  "404 404 304\n"
testing "100 cycles: each shutdown printed its lines" "grep -c -- '^---3' $TESTDIR/out" "101\n"
finish
