// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// blockdiff FILE1 OFFSET1 FILE2 OFFSET2: compares two files byte for byte, each from
// an offset of its own. Status 0: the compared span agrees; 1: it differs, or a file
// cannot be opened or read; 2: too few arguments, or an offset too large for 64 bits.
// Scripts check flashed images with it.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "open_input.h"
#include "stdfds.h"

enum { CHUNK = 4096 };

// Neither buffer starts on a cache-line boundary: on x86 the kernel's copy from the
// page cache into such a buffer is several per cent faster (bench/imgcheck.sh).
alignas(4096) static unsigned char area[2 * CHUNK + 128];
static unsigned char *const buf1 = area + 32, *const buf2 = area + CHUNK + 96;

// Reads until the buffer is full or the file has no more data, so that a pipe or a
// device that returns short reads cannot shift the two streams against each other.
// -1 when a read fails: what follows was never compared, so it cannot pass as the end.
static ssize_t fill(int fd, unsigned char *buf) {
  size_t got = 0;
  while (got < CHUNK) {
    ssize_t n = read(fd, buf + got, CHUNK - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += n;
  }
  return got;
}

// An offset as atoi reads it (leading blanks, a sign, the digits up to the first
// other character, 0 without any) but into 64 bits, so that images past 2 GiB work
// and both builds agree. False when the number does not fit.
static bool offset(const char *s, int64_t *out) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
  bool minus = *s == '-';
  if (*s == '-' || *s == '+') s++;
  // Counted in magnitude, up to 2^63 for a negative number, 2^63 - 1 otherwise.
  const uint64_t most = minus ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    unsigned d = *s - '0';
    if (v > (most - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = minus ? int64_t(0 - v) : int64_t(v);
  return true;
}

static int usage() {
  fputs("usage: blockdiff FILE1 OFFSET1 FILE2 OFFSET2\n", stderr);
  return 2;
}

int main(int argc, char **argv) {
  hold_standard_fds();
  int64_t off1, off2;
  if (argc < 5 || !offset(argv[2], &off1) || !offset(argv[4], &off2)) return usage();
  // The first file is opened and positioned before the second is touched.
  int fd1 = open_input(argv[1]);
  if (fd1 < 0) {
    perror("open");
    return 1;
  }
  // A refused position (negative, or a pipe) leaves the file where it stood.
  lseek(fd1, off1, SEEK_SET);
  int fd2 = open_input(argv[3]);
  if (fd2 < 0) {
    perror("open");
    return 1;
  }
  lseek(fd2, off2, SEEK_SET);

  for (;;) {
    ssize_t n1 = fill(fd1, buf1);
    ssize_t n2 = n1 < 0 ? 0 : fill(fd2, buf2);
    if (n1 < 0 || n2 < 0) {
      perror("read");
      return 1;
    }
    // Only bytes both files delivered are compared: the shorter remainder bounds it.
    size_t n = size_t(n1 < n2 ? n1 : n2);
    if (memcmp(buf1, buf2, n) != 0) return 1;
    if (n < CHUNK) break;
  }
  close(fd1);
  close(fd2);
  return 0;
}
