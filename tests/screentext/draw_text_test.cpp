// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// draw_text on a window between two inaccessible pages: a stray byte beyond either
// end faults, and the slack between the window and the far guard keeps a canary.
#include "draw_text.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "font8x8.h"

namespace {

// The three values differ, so a byte found in the mapping tells whether it is untouched window,
// slack or ink.
constexpr uint8_t kBackground = 0x11, kCanary = 0x5a, kInk = 0xab;

// Owns one mapping: a guard page, span_ bytes that can be written, a second guard page. With 4 KiB
// pages the 320 * 240 * 3 = 230400 bytes of the window round up to 57 pages, 233472 bytes, which
// leaves 3072 bytes of slack on the side away from the near guard.
class GuardedWindow {
 public:
  // flush_end: the window ends at the upper guard page, else it starts at the lower one.
  explicit GuardedWindow(bool flush_end) {
    page_ = sysconf(_SC_PAGESIZE);
    // Rounded up to whole pages, because mprotect works on pages and the upper guard has to start
    // on a page boundary.
    span_ = (kWindowBytes + page_ - 1) / page_ * page_;
    void* map = mmap(nullptr, span_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) abort();
    base_ = static_cast<uint8_t*>(map);
    if (mprotect(base_, page_, PROT_NONE) || mprotect(base_ + page_ + span_, page_, PROT_NONE)) abort();
    window = base_ + page_ + (flush_end ? span_ - kWindowBytes : 0);
    // The canary goes over the whole span first and clear() then paints the window over it; the
    // other way round the window would be lost.
    memset(base_ + page_, kCanary, span_);
    clear();
  }
  ~GuardedWindow() { munmap(base_, span_ + 2 * page_); }

  // Leaves the slack alone, so a canary byte damaged by one draw stays damaged through later
  // clears and a single check at the end finds it.
  void clear() { memset(window, kBackground, kWindowBytes); }

  // Finds the stray writes that do not fault: those between the window and the guard page it does
  // not touch.
  bool slack_untouched() const {
    for (size_t i = 0; i < span_; i++) {
      const uint8_t* p = base_ + page_ + i;
      if ((p < window || p >= window + kWindowBytes) && *p != kCanary) return false;
    }
    return true;
  }

  // The pixel's three bytes: all equal for every pixel this routine writes.
  int pixel(int x, int y) const {
    const uint8_t* p = window + 3 * x + kRowBytes * y;
    // -1 equals neither ink nor background, so a pixel written only in part fails whichever of the
    // two a test expects.
    return p[0] == p[1] && p[1] == p[2] ? p[0] : -1;
  }

  uint8_t* window;

 private:
  long page_;
  size_t span_;
  uint8_t* base_;
};

// The leftmost column is the top bit, 0x80. The test of the code comes first and keeps the index
// within the table's 128 glyphs; a negative char arrives here as 128 to 255 and counts as blank.
bool glyph_bit(uint8_t code, int row, int column) { return code < 128 && (font8x8[8 * code + row] & (0x80 >> column)); }

// The expected window, worked out backwards: for each display pixel a glyph row
// can reach, which byte of the text and which column of its glyph land there.
std::vector<uint8_t> expected(int32_t x, int32_t y, const std::string& text) {
  std::vector<uint8_t> want(kWindowBytes, kBackground);
  // Positions are counted in pixels from the window's start, so a column past 319 runs on into the
  // next row: x 316, y 10 gives 3516, and four pixels on is 3520 = 11 * 320, the left edge of row
  // 11. It takes 64 bits, as 320 * INT32_MIN does not fit in 32.
  int64_t origin = x + int64_t{320} * y, cells = 8 * int64_t(text.size());
  for (int j = 0; j < 8; j++) {
    int64_t first = origin + 320 * j;
    // Clips to the window's 76800 pixels before anything is indexed; text wholly outside gives an
    // empty range.
    for (int64_t p = std::max<int64_t>(first, 0); p < std::min<int64_t>(first + cells, 320 * 240); p++) {
      int64_t d = p - first;
      // Pixel 13 of the text, for example, is column 5 of byte 1. Only ink is stored, so where
      // wrapped text overlaps itself the ink of both cells remains.
      if (glyph_bit(text[d / 8], j, d % 8)) memset(&want[3 * p], kInk, 3);
    }
  }
  return want;
}

// Code 0 is left out because it would end the C string. The 255 cells are 2040 pixels wide, more
// than six display rows, so the text overlaps itself as it wraps.
std::string all_codes() {
  std::string text;
  for (int c = 1; c < 256; c++) text += char(c);
  return text;
}

// The positions sit on both sides of each edge: at y 232 a glyph's last row is 239 and just fits,
// at 233 it is cut; at x 313 one column wraps. The INT32 extremes would expose arithmetic done in
// 32 bits.
void draw_grid(bool flush_end) {
  GuardedWindow w(flush_end);
  const int32_t xs[] = {INT32_MIN, -100000, -321, -320, -8, -7, -1, 0, 1, 100, 313, 319, 320, 960, 100000, INT32_MAX};
  const int32_t ys[] = {INT32_MIN, -100000, -8, -7, -1, 0, 1, 120, 232, 233, 239, 240, 100000, INT32_MAX};
  const std::string texts[] = {"A", "@_@_", std::string(45, '@'), all_codes()};
  for (const std::string& text : texts)
    for (int32_t x : xs)
      for (int32_t y : ys) {
        w.clear();
        draw_text(w.window, x, y, text.c_str(), kInk);
        std::vector<uint8_t> want = expected(x, y, text);
        EXPECT_EQ(memcmp(w.window, want.data(), kWindowBytes), 0)
            << "x " << x << " y " << y << " text of " << text.size() << " bytes";
      }
  EXPECT_TRUE(w.slack_untouched());
}

// At the lower guard a write before the window faults and one past its end shows in the canary; at
// the upper guard it is the reverse. Both runs are needed for both ends to be covered by a fault.
TEST(DrawText, GridOfPositionsWindowAtLowerGuard) { draw_grid(false); }
TEST(DrawText, GridOfPositionsWindowAtUpperGuard) { draw_grid(true); }

TEST(DrawText, EmptyTextDrawsNothing) {
  GuardedWindow w(true);
  draw_text(w.window, 10, 10, "", kInk);
  EXPECT_EQ(expected(0, 0, ""), std::vector<uint8_t>(w.window, w.window + kWindowBytes));
}

TEST(DrawText, CapitalAAtOrigin) {
  GuardedWindow w(true);
  draw_text(w.window, 0, 0, "A", kInk);
  // Row 0 of A is 0x38, columns 2 to 4; row 4 is 0xfe, columns 0 to 6. Column 7 and row 7 are the
  // glyph's spacing.
  for (int x : {2, 3, 4}) EXPECT_EQ(w.pixel(x, 0), kInk) << x;
  for (int x : {0, 1, 5, 6}) EXPECT_EQ(w.pixel(x, 0), kBackground) << x;
  for (int x = 0; x < 7; x++) EXPECT_EQ(w.pixel(x, 4), kInk) << x;
  for (int y = 0; y < 8; y++) EXPECT_EQ(w.pixel(7, y), kBackground) << y;
  for (int x = 0; x < 8; x++) EXPECT_EQ(w.pixel(x, 7), kBackground) << x;
  // Nothing beyond the cell.
  for (int y = 0; y < 240; y++)
    for (int x = y < 8 ? 8 : 0; x < 320; x++) ASSERT_EQ(w.pixel(x, y), kBackground) << x << "," << y;
}

// A line feed is no line break: it draws the filled ring and the text goes on.
TEST(DrawText, NewlineDrawsGlyphTenOnTheSameLine) {
  GuardedWindow w(true);
  draw_text(w.window, 40, 20, "A\nB", kInk);
  for (int j = 0; j < 8; j++)
    for (int k = 0; k < 8; k++) {
      EXPECT_EQ(w.pixel(48 + k, 20 + j), glyph_bit(10, j, k) ? kInk : kBackground) << k << "," << j;
      EXPECT_EQ(w.pixel(56 + k, 20 + j), glyph_bit('B', j, k) ? kInk : kBackground) << k << "," << j;
    }
  // Fixed points, because the loop above takes both sides from the same font table and would also
  // pass if glyph 10 were blank.
  EXPECT_EQ(w.pixel(50, 27), kInk) << "the ring reaches the bottom row";
  EXPECT_EQ(w.pixel(55, 23), kInk) << "and the rightmost column";
}

TEST(DrawText, BlankAndHighCodesOnlyAdvance) {
  GuardedWindow w(true), once(true);
  // The reference has A alone at 108, one cell to the right of 100, where it must land after any
  // code that draws nothing.
  draw_text(once.window, 108, 50, "A", kInk);
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 32, 128, 160, 200, 255}) {
    const char text[] = {char(code), 'A', 0};
    w.clear();
    draw_text(w.window, 100, 50, text, kInk);
    EXPECT_EQ(memcmp(w.window, once.window, kWindowBytes), 0) << "code " << code;
  }
}

TEST(DrawText, BackgroundKeepsWhatWasThere) {
  GuardedWindow w(true);
  // Neighbouring bytes differ, so a background byte that was overwritten or moved shows up, which
  // a uniform fill could hide.
  for (int i = 0; i < kWindowBytes; i++) w.window[i] = i * 7 % 251;
  std::vector<uint8_t> before(w.window, w.window + kWindowBytes);
  draw_text(w.window, 3, 5, "Hi@", kInk);
  // Serves as a mask here: where it holds ink the window must too, elsewhere the old byte must
  // have survived.
  std::vector<uint8_t> ink = expected(3, 5, "Hi@");
  for (int i = 0; i < kWindowBytes; i++) ASSERT_EQ(w.window[i], ink[i] == kInk ? kInk : before[i]) << "offset " << i;
}

TEST(DrawText, OverdrawMergesAndRepeatsAreIdempotent) {
  GuardedWindow w(true), a(true), v(true);
  draw_text(a.window, 30, 30, "A", kInk);
  draw_text(v.window, 30, 30, "V", kInk);
  draw_text(w.window, 30, 30, "A", kInk);
  draw_text(w.window, 30, 30, "V", kInk);
  for (int y = 30; y < 38; y++)
    for (int x = 30; x < 38; x++) {
      // The second glyph must not erase the first: a pixel is ink if either glyph alone would set
      // it.
      bool either = a.pixel(x, y) == kInk || v.pixel(x, y) == kInk;
      EXPECT_EQ(w.pixel(x, y), either ? kInk : kBackground) << x << "," << y;
    }
  std::vector<uint8_t> merged(w.window, w.window + kWindowBytes);
  draw_text(w.window, 30, 30, "V", kInk);
  EXPECT_EQ(memcmp(w.window, merged.data(), kWindowBytes), 0);
}

// 3*316 + 24 > 960: the cell's right half continues at the left edge one row down.
TEST(DrawText, CellPastRightEdgeWrapsOneRowDown) {
  GuardedWindow w(true);
  draw_text(w.window, 316, 10, "A", kInk);
  for (int j = 0; j < 8; j++)
    for (int k = 0; k < 8; k++) {
      // Columns 0 to 3 of the cell fall on 316 to 319, columns 4 to 7 on 0 to 3 of the next row.
      int x = k < 4 ? 316 + k : k - 4, y = k < 4 ? 10 + j : 11 + j;
      EXPECT_EQ(w.pixel(x, y), glyph_bit('A', j, k) ? kInk : kBackground) << k << "," << j;
    }
  EXPECT_EQ(w.pixel(0, 15), kInk) << "row 4 of A, pixel 4";
}

TEST(DrawText, BottomRowsAreClipped) {
  GuardedWindow w(true);
  // The first underscore's only ink is row 7, at 236 + 7 = 243, below the last row, 239. A starts
  // at column 320, which is column 0 of row 237.
  draw_text(w.window, 312, 236, "_A_", kInk);
  // "A" wraps to the left edge of row 237: three of its rows fit.
  for (int j = 0; j < 3; j++)
    for (int k = 0; k < 8; k++)
      EXPECT_EQ(w.pixel(k, 236 + j + 1), glyph_bit('A', j, k) ? kInk : kBackground) << k << "," << j;
  EXPECT_EQ(w.pixel(312, 239), kBackground) << "underscore's row 7 falls below";
  EXPECT_TRUE(w.slack_untouched());
}

TEST(DrawText, OnlyTheColourLowByteCounts) {
  // The low bytes are 0xab, 0xff and 0; the last still differs from the background of 0x11, so a
  // draw that did nothing would fail too.
  for (int colour : {0x1ab, -1, 0x100}) {
    GuardedWindow w(true);
    draw_text(w.window, 0, 0, "A", colour);
    EXPECT_EQ(w.pixel(2, 0), colour & 0xff) << colour;
  }
}

}  // namespace
