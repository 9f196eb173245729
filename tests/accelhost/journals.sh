# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# What libaccelhost asks of the display driver through bring-up and shutdown, for each
# type word the driver reports: shared by the sandbox's tests and the booted device's.
# Each node opened read-write and close-on-exec (a program the game starts gets none);
# the accelerator's and the memory's with the sync flag (0x1000: O_SYNC in the device's
# older headers, O_DSYNC in today's).
upright_journal='open /dev/fb0 O_RDWR|O_CLOEXEC -> fd=a
ioctl fd=a DISP_COMMAND 0 0 -> 0
open /dev/fb0 O_RDWR|O_CLOEXEC -> fd=b
ioctl fd=b DISP_GET_TYPE %T -> 0
close fd=b /dev/fb0
open /dev/ga3d O_RDWR|O_DSYNC|O_CLOEXEC -> fd=c
open /dev/mem O_RDWR|O_DSYNC|O_CLOEXEC -> fd=d
mmap /dev/mem off=0x05600000 len=153600 prot=0x3 flags=0x1 hint=(nil) -> @1
munmap @1 len=153600
mmap /dev/ga3d off=0xc001a000 len=8192 prot=0x3 flags=0xa001 hint=(nil) -> @2
mmap /dev/mem off=0x06000000 len=4194304 prot=0x3 flags=0xa001 hint=0xb1000000 -> @3
mmap /dev/mem off=0x06400000 len=12582912 prot=0x3 flags=0xa001 hint=0xb1400000 -> @4
ioctl fd=a DISP_COMMAND 1 0 -> 0
ioctl fd=a DISP_RGB_SET 1 0 0 0 320 240 2 4096 1 0 1 -> 0
ioctl fd=a DISP_LAYER_ENABLE 1 1 1 -> 0
ioctl fd=a DISP_WAIT_PATCHED 1 1 1 0 -> 0
ioctl fd=a DISP_COMMAND 0 0 -> 0
ioctl fd=a DISP_LAYER_ENABLE 0 0 1 -> 0
ioctl fd=a DISP_LAYER_ENABLE 1 0 1 -> 0
ioctl fd=a DISP_LAYER_ENABLE 2 0 1 -> 0
ioctl fd=a DISP_RGB_SET 1 0 0 0 320 240 2 4096 0 0 1 -> 0
munmap @2 len=8192
munmap @3 len=4194304
munmap @4 len=12582912
close fd=d /dev/mem
close fd=c /dev/ga3d
ioctl fd=a DISP_COMMAND 1 0 -> 0
close fd=a /dev/fb0
'
# The turned display: code 6 on the probe's own descriptor before it is closed, the
# layer 240 wide, and code 5 between the unmapping and the final code 1.
turned_journal='open /dev/fb0 O_RDWR|O_CLOEXEC -> fd=a
ioctl fd=a DISP_COMMAND 0 0 -> 0
open /dev/fb0 O_RDWR|O_CLOEXEC -> fd=b
ioctl fd=b DISP_GET_TYPE %T -> 0
ioctl fd=b DISP_COMMAND 6 0 -> 0
close fd=b /dev/fb0
open /dev/ga3d O_RDWR|O_DSYNC|O_CLOEXEC -> fd=c
open /dev/mem O_RDWR|O_DSYNC|O_CLOEXEC -> fd=d
mmap /dev/mem off=0x05600000 len=153600 prot=0x3 flags=0x1 hint=(nil) -> @1
munmap @1 len=153600
mmap /dev/ga3d off=0xc001a000 len=8192 prot=0x3 flags=0xa001 hint=(nil) -> @2
mmap /dev/mem off=0x06000000 len=4194304 prot=0x3 flags=0xa001 hint=0xb1000000 -> @3
mmap /dev/mem off=0x06400000 len=12582912 prot=0x3 flags=0xa001 hint=0xb1400000 -> @4
ioctl fd=a DISP_COMMAND 1 0 -> 0
ioctl fd=a DISP_RGB_SET 1 0 0 0 240 320 2 4096 1 0 1 -> 0
ioctl fd=a DISP_LAYER_ENABLE 1 1 1 -> 0
ioctl fd=a DISP_WAIT_PATCHED 1 1 1 0 -> 0
ioctl fd=a DISP_COMMAND 0 0 -> 0
ioctl fd=a DISP_LAYER_ENABLE 0 0 1 -> 0
ioctl fd=a DISP_LAYER_ENABLE 1 0 1 -> 0
ioctl fd=a DISP_LAYER_ENABLE 2 0 1 -> 0
ioctl fd=a DISP_RGB_SET 1 0 0 0 240 320 2 4096 0 0 1 -> 0
munmap @2 len=8192
munmap @3 len=4194304
munmap @4 len=12582912
close fd=d /dev/mem
close fd=c /dev/ga3d
ioctl fd=a DISP_COMMAND 5 0 -> 0
ioctl fd=a DISP_COMMAND 1 0 -> 0
close fd=a /dev/fb0
'
# type word | journal | direction line: only the low byte counts (4352 is 0x1100, 4369 0x1111).
type_cases='0 upright_journal DISPLAY__00
16 upright_journal DISPLAY__00
18 upright_journal DISPLAY__00
4352 upright_journal DISPLAY__00
17 turned_journal DISPLAY__90
4369 turned_journal DISPLAY__90'
