// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// tallyfile's summing paths against a byte-at-a-time sum, over lengths and start
// alignments that reach the heads, the lane flushes and the tails of each path.
#define main tallyfile_main
#include "tallyfile.cpp"
#undef main

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

typedef uint16_t (*adder)(uint16_t, const unsigned char *, size_t);

struct path {
  const char *name;
  adder add;
  bool usable;  // this processor can run it
};

// Every path this build has: the portable one, and the one for this machine if any.
const path paths[] = {
    {"words", add_words, true},
#if defined(__SSE2__)
    {"sse2", add_sse2, true},
    {"avx2", add_avx2, __builtin_cpu_supports("avx2") != 0},
#endif
    {"chosen", add_bytes, true},
};

uint16_t reference(uint16_t sum, const unsigned char *p, size_t n) {
  for (size_t i = 0; i < n; i++) sum = uint16_t(sum + p[i]);
  return sum;
}

alignas(64) std::array<unsigned char, 3 * 4096 + 64> data;

void fill_random(unsigned seed) {
  srand(seed);
  for (auto &b : data) b = static_cast<unsigned char>(rand());
}

TEST(ImgcheckSum, KnownValues) {
  const struct {
    const char *what;
    size_t count;
    unsigned char byte;
    uint16_t start, want;
  } cases[] = {
      {"nothing", 0, 0, 0, 0},
      {"257 bytes of 255", 257, 255, 0, 65535},
      {"258 bytes of 255 wrap", 258, 255, 0, 254},
      {"4096 bytes of 255", 4096, 255, 0, uint16_t(4096 * 255)},
      {"one chunk of 1 after 65535", 4096, 1, 65535, 4095},
      {"nothing keeps the start", 0, 9, 1234, 1234},
  };
  for (const auto &p : paths)
    for (const auto &c : cases) {
      if (!p.usable) continue;
      data.fill(c.byte);
      EXPECT_EQ(p.add(c.start, data.data(), c.count), c.want) << p.name << ": " << c.what;
    }
  for (const auto &p : paths)
    if (p.usable) {
      EXPECT_EQ(p.add(0, reinterpret_cast<const unsigned char *>("abc"), 3), 294) << p.name;
    }
}

// Lengths around word, vector, lane-flush (128 words of 4 or 8 bytes) and chunk
// sizes, from every start alignment up to 16, on random bytes and on all 255s, the
// most a lane can gain.
TEST(ImgcheckSum, AgreesWithBytewiseSum) {
  const size_t lengths[] = {0,    1,    2,    3,    4,    5,    7,    8,    9,    15,      16,   17,
                            31,   32,   33,   63,   64,   65,   511,  512,  513,  1023,    1024, 1025,
                            2047, 2048, 2049, 4095, 4096, 4097, 8191, 8192, 8193, 3 * 4096};
  for (int pattern = 0; pattern < 3; pattern++) {
    if (pattern == 0) data.fill(255);
    else fill_random(pattern);
    for (const auto &p : paths)
      for (size_t start = 0; start < 16 && p.usable; start++)
        for (size_t n : lengths) {
          if (start + n > data.size()) continue;
          const unsigned char *q = data.data() + start;
          for (uint16_t from : {uint16_t(0), uint16_t(65000)})
            ASSERT_EQ(p.add(from, q, n), reference(from, q, n))
                << p.name << ": pattern " << pattern << ", start " << start << ", length " << n << ", from " << from;
        }
  }
}

// Summing a buffer in pieces gives what summing it whole gives, as tallyfile does
// across reads of any length.
TEST(ImgcheckSum, PiecesAddUp) {
  fill_random(7);
  const size_t total = 3 * 4096;
  uint16_t whole = reference(0, data.data(), total);
  for (const auto &p : paths)
    for (size_t piece : {1, 3, 1000, 4096}) {
      if (!p.usable) continue;
      uint16_t sum = 0;
      for (size_t at = 0; at < total; at += piece)
        sum = p.add(sum, data.data() + at, at + piece > total ? total - at : piece);
      EXPECT_EQ(sum, whole) << p.name << ": pieces of " << piece;
    }
}

}  // namespace
