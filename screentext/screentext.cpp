// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// screentext X Y TEXT: draws TEXT in white with the built-in 8 x 8 font straight into
// the display memory, its top-left corner at pixel (X, Y).
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "draw_text.h"
#include "stdfds.h"

namespace {
constexpr off_t kDisplayMemory = 0x5600000;

// A coordinate as the device's atoi reads it: strtol, whose long is the int's 32 bits
// there, so a value beyond the int range stops at its ends. A 64-bit atoi would keep
// the low 32 bits of its wider long instead (4294967306 drawing at 10).
static int coordinate(const char* text) {
  long value = strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
}  // namespace

int main(int argc, char** argv) {
  hold_standard_fds();
  if (argc < 4) {
    fputs("usage: screentext X Y TEXT\n", stderr);
    return 2;
  }
  int fd = open("/dev/mem", O_RDWR);
  if (fd < 0) {
    perror("open /dev/mem");
    return 1;
  }
  void* window = mmap(nullptr, kWindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, kDisplayMemory);
  if (window == MAP_FAILED) {
    perror("mmap /dev/mem");
    return 1;
  }
  draw_text(static_cast<uint8_t*>(window), coordinate(argv[1]), coordinate(argv[2]), argv[3], 255);
  return 0;
}
