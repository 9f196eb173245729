// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// screentext X Y TEXT: draws TEXT in white with the built-in 8 x 8 font straight into
// the display memory, its top-left corner at pixel (X, Y).
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "stdfds.h"
#include "draw_text.h"

namespace {
constexpr off_t kDisplayMemory = 0x5600000;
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
  draw_text(static_cast<uint8_t*>(window), atoi(argv[1]), atoi(argv[2]), argv[3], 255);
  return 0;
}
