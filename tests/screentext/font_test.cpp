// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The font table against the properties its users rely on.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "font8x8.h"

namespace {

// 128 codes of 8 rows each, so the index 8 * code + row stays inside the table for any code below
// 128.
static_assert(font8x8.size() == 128 * 8);

// Returned by value as an array, so that whole glyphs can be compared with ==.
std::array<uint8_t, 8> glyph(int code) {
  std::array<uint8_t, 8> rows;
  for (int r = 0; r < 8; r++) rows[r] = font8x8[8 * code + r];
  return rows;
}

// Gives back the set of codes and not a count, so a failed comparison prints which codes differ.
// The predicate is a plain function pointer, which only lambdas without captures convert to.
std::set<int> codes_where(bool (*has)(const std::array<uint8_t, 8>&)) {
  std::set<int> codes;
  for (int c = 0; c < 128; c++)
    if (has(glyph(c))) codes.insert(c);
  return codes;
}

TEST(Font, TellingRows) {
  struct Case {
    int code;
    std::array<uint8_t, 8> rows;
  };
  // Rows are listed top to bottom with 0x80 as the leftmost pixel: code 95 is one full line at the
  // very bottom.
  const Case cases[] = {
      {32, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, {48, {0x38, 0x4c, 0xc6, 0xc6, 0xc6, 0x64, 0x38, 0x00}},
      {64, {0x3c, 0x42, 0x99, 0xa1, 0xa5, 0x99, 0x42, 0x3c}}, {65, {0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0x00}},
      {95, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff}}, {12, {0xfe, 0x82, 0x8a, 0xd2, 0xa2, 0x82, 0xfe, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(glyph(c.code), c.rows) << "code " << c.code;
}

TEST(Font, BlankCodesAreExactlyTheControlGapsAndSpace) {
  std::set<int> want = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 32};
  EXPECT_EQ(codes_where([](const std::array<uint8_t, 8>& g) { return g == std::array<uint8_t, 8>{}; }), want);
}

TEST(Font, RightmostColumnOnlyWhereTheGlyphNeedsIt) {
  std::set<int> want = {10, 11, 17, 29, 64, 95};
  // The lowest bit of a row is column 7. Ink there touches the next cell, so a glyph that gains it
  // by mistake must show up here.
  EXPECT_EQ(codes_where([](const std::array<uint8_t, 8>& g) {
              for (uint8_t row : g)
                if (row & 1) return true;
              return false;
            }),
            want);
}

TEST(Font, BottomRowOnlyForFullCellsAndDescenders) {
  std::set<int> want = {10, 11, 23, 59, 64, 95, 'g', 'j', 'p', 'q', 'y'};
  EXPECT_EQ(codes_where([](const std::array<uint8_t, 8>& g) { return g[7] != 0; }), want);
}

TEST(Font, BallsFifteenAndTwentyOneAreTheSame) { EXPECT_EQ(glyph(15), glyph(21)); }

// Mirrored within the seven columns the glyph uses, so the spacing column stays clear.
TEST(Font, LeftPointerMirrorsRightPointer) {
  // Column k goes to column 6 - k, so 0x80 becomes 0x02 and the middle column, 0x10, stays. Column
  // 7 is never set in the mirrored row, so ink there in glyph 27 fails.
  for (int r = 0; r < 8; r++) {
    uint8_t right = font8x8[8 * 26 + r], mirrored = 0;
    for (int k = 0; k < 7; k++)
      if (right & (0x80 >> k)) mirrored |= 0x80 >> (6 - k);
    EXPECT_EQ(font8x8[8 * 27 + r], mirrored) << "row " << r;
  }
}

// Symmetric over the seven rows of ink; row 7 is spacing.
TEST(Font, TwentyEightIsSymmetricTopToBottom) {
  for (int r = 0; r < 7; r++) EXPECT_EQ(font8x8[8 * 28 + r], font8x8[8 * 28 + 6 - r]) << "row " << r;
  // A blank glyph would pass the symmetry check as well, so this demands some ink.
  EXPECT_NE(glyph(28), glyph(0));
}

// Catches a glyph pasted twice: no two drawn glyphs alike, but for the two balls.
TEST(Font, DrawnGlyphsAreDistinct) {
  for (int a = 0; a < 128; a++)
    for (int b = a + 1; b < 128; b++) {
      // Blank glyphs are all alike and are skipped. Testing a is enough: a blank b differs from a
      // drawn a anyway. As b is always above a, the balls come up only as 15 and 21.
      if (glyph(a) == std::array<uint8_t, 8>{} || (a == 15 && b == 21)) continue;
      EXPECT_NE(glyph(a), glyph(b)) << "codes " << a << " and " << b;
    }
}

// A few shapes whose orientation is easy to get backwards.
TEST(Font, PictogramsPointTheRightWay) {
  auto ink_in_column = [](int code, int k) {
    int n = 0;
    // The shift brings column k down to bit 0, so each row adds 0 or 1.
    for (int r = 0; r < 8; r++) n += (font8x8[8 * code + r] >> (7 - k)) & 1;
    return n;
  };
  auto ink_in_row = [](int code, int r) { return __builtin_popcount(font8x8[8 * code + r]); };
  // An arrowhead has more ink at its base than at its tip, so the column or row with more ink lies
  // opposite the direction it points in.
  EXPECT_GT(ink_in_column(16, 0), ink_in_column(16, 6)) << "16 points right";
  EXPECT_GT(ink_in_column(17, 7), ink_in_column(17, 1)) << "17 points left";
  EXPECT_GT(ink_in_row(30, 6), ink_in_row(30, 0)) << "30 points up";
  EXPECT_GT(ink_in_row(31, 0), ink_in_row(31, 6)) << "31 points down";
  EXPECT_GT(ink_in_row(24, 3), ink_in_row(24, 6)) << "24's head on top";
  EXPECT_GT(ink_in_row(25, 3), ink_in_row(25, 0)) << "25's head below";
  int balls[] = {20, 15, 22};  // smaller, small, larger
  auto ink = [](int code) {
    int n = 0;
    for (int r = 0; r < 8; r++) n += __builtin_popcount(font8x8[8 * code + r]);
    return n;
  };
  // Total ink stands for size, and both steps are strict, so two balls of equal ink fail.
  EXPECT_LT(ink(balls[0]), ink(balls[1]));
  EXPECT_LT(ink(balls[1]), ink(balls[2]));
}

}  // namespace
