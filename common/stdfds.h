// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// Shared by the programs: called first thing in main.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

// The standard descriptors hold_standard_fds() had to fill, one bit each: one variable
// for the whole program, whichever of its files filled them or asks.
inline unsigned placeholder_fds;

// Makes sure descriptors 0, 1 and 2 are open, so that no file, device node or socket
// the program opens takes one of their numbers and receives what is meant for them
// (or is handed on as such to the programs it starts): the kernel, or a script doing
// "2>&-", may start a program without them. A missing one is opened on /dev/null in
// the direction it is not used in, so it only holds the number: what the caller
// closed still takes no input or output, and a write to it fails as before. An open
// takes the lowest free number, which is the missing one. (dup, not fcntl: the C
// library's fcntl for 64-bit offsets is newer than the device's; constant flags, or
// the fortified open checks them in a call the device's library lacks.)
static inline void hold_standard_fds() {
  for (int fd = 0; fd < 3; fd++) {
    int copy = dup(fd);
    if (copy >= 0) {
      close(copy);
      continue;
    }
    if (errno != EBADF) continue;
    if ((fd == 0 ? open("/dev/null", O_WRONLY) : open("/dev/null", O_RDONLY)) == fd) placeholder_fds |= 1u << fd;
  }
}
