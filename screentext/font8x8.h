// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The screen text tool's built-in font: 128 glyphs of 8 x 8 pixels.
#pragma once

#include <array>
#include <cstdint>

// Glyph of code n at bytes 8n to 8n+7, row 0 on top; bit 7 is the leftmost pixel.
// Codes 128 to 255 have no glyph.
extern const std::array<uint8_t, 128 * 8> font8x8;
