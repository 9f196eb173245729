// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// Screenshot of the simulated device: renders the display memory (physical 0x5600000
// in the /dev/mem stand-in) as a 320 x 240 PNG. The screen text tool's format is the
// default: 3 bytes a pixel, all three the same grey for its white text, 960 bytes a
// row. --rgb565 reads the 2-byte format that display bring-up clears.
// Usage: simshot MEMFILE OUT.png [--rgb565]
#include <png.h>
#include <stdio.h>
#include <string.h>

#include <array>
#include <cstdint>

namespace {
constexpr long kDisplay = 0x5600000;
constexpr int kWidth = 320, kHeight = 240;
std::array<uint8_t, kWidth * kHeight * 3> screen;
std::array<uint8_t, kWidth * kHeight * 3> rgb;
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: simshot MEMFILE OUT.png [--rgb565]\n");
    return 2;
  }
  bool rgb565 = argc > 3 && strcmp(argv[3], "--rgb565") == 0;
  size_t bytes = rgb565 ? kWidth * kHeight * 2 : screen.size();
  FILE* mem = fopen(argv[1], "rb");
  if (!mem || fseek(mem, kDisplay, SEEK_SET) != 0 || fread(screen.data(), 1, bytes, mem) != bytes) {
    perror(argv[1]);
    return 1;
  }
  fclose(mem);
  for (int i = 0; i < kWidth * kHeight; i++) {
    if (rgb565) {
      unsigned v = screen[2 * i] | screen[2 * i + 1] << 8;
      rgb[3 * i] = ((v >> 11) & 31) * 255 / 31;
      rgb[3 * i + 1] = ((v >> 5) & 63) * 255 / 63;
      rgb[3 * i + 2] = (v & 31) * 255 / 31;
    } else {
      memcpy(&rgb[3 * i], &screen[3 * i], 3);
    }
  }
  FILE* out = fopen(argv[2], "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!out || !info || setjmp(png_jmpbuf(png))) {
    perror(argv[2]);
    return 1;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; y++) png_write_row(png, &rgb[y * kWidth * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(out);
  return 0;
}
