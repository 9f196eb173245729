// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// screentext_glyphs TEXT: prints TEXT as the font table draws it, 8 rows of '.'
// (background) and 'X' (ink), 8 columns a byte; codes without a glyph are blank.
#include <stdio.h>

#include "font8x8.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (int row = 0; row < 8; row++) {
    for (const unsigned char* p = reinterpret_cast<unsigned char*>(argv[1]); *p; p++)
      for (int k = 0; k < 8; k++) putchar(*p < 128 && (font8x8[8 * *p + row] & (0x80 >> k)) ? 'X' : '.');
    putchar('\n');
  }
  return 0;
}
