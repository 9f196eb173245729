// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
#include "draw_text.h"

#include "font8x8.h"

void draw_text(uint8_t* window, int32_t x, int32_t y, const char* text, int colour) {
  uint8_t value = colour & 0xff;
  // 64 bits: far-off positions must not wrap around into the window.
  int64_t cell = 3 * int64_t{x} + int64_t{kRowBytes} * y;
  for (auto* p = reinterpret_cast<const uint8_t*>(text); *p; p++, cell += 24) {
    // Every later cell starts further on, so nothing more can land in the window.
    if (cell >= kWindowBytes) break;
    if (*p >= 128) continue;  // no glyph: a blank cell
    for (int j = 0; j < 8; j++) {
      uint8_t bits = font8x8[8 * *p + j];
      for (int k = 0; k < 8; k++) {
        if (!(bits & (0x80 >> k))) continue;
        // Offsets are multiples of 3, so a pixel lies wholly inside or outside.
        int64_t at = cell + int64_t{kRowBytes} * j + 3 * k;
        if (at < 0 || at >= kWindowBytes) continue;
        window[at] = window[at + 1] = window[at + 2] = value;
      }
    }
  }
}
