// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// readfloor FILE [FILE2]: reads one file, or two in lock step, 4096 bytes a read and
// nothing else: the floor the image check tools are measured against.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

// Placed as blockdiff and tallyfile place theirs, so that the ratios show what the
// tools add, not where the linker happened to put a buffer.
alignas(4096) static char area[2 * 4096 + 128];
static char *const buf1 = area + 32, *const buf2 = area + 4096 + 96;

int main(int argc, char **argv) {
  if (argc < 2) {
    fputs("usage: readfloor FILE [FILE2]\n", stderr);
    return 2;
  }
  int fd1 = open(argv[1], O_RDONLY);
  int fd2 = argc > 2 ? open(argv[2], O_RDONLY) : -1;
  if (fd1 < 0 || (argc > 2 && fd2 < 0)) {
    perror("open");
    return 1;
  }
  for (;;) {
    if (read(fd1, buf1, 4096) <= 0) break;
    if (fd2 >= 0 && read(fd2, buf2, 4096) <= 0) break;
  }
  return 0;
}
