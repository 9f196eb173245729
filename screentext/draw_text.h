// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// Drawing of text into the display memory window (320 x 240 pixels, 3 bytes each).
#pragma once

#include <cstdint>

constexpr int kRowBytes = 960;
constexpr int kWindowBytes = kRowBytes * 240;

// Draws text with its top-left corner at pixel (x, y) of the window, setting the
// three bytes of every ink pixel to the low 8 bits of colour and leaving the rest.
// Each byte advances 8 pixels; a cell past the right edge goes on in the next pixel
// row, and whatever falls outside the window is skipped.
void draw_text(uint8_t* window, int32_t x, int32_t y, const char* text, int colour);
