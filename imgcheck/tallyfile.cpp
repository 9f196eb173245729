// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// tallyfile FILE: prints the sum of the file's bytes modulo 65536, the check value
// scripts compare a flashed image against. Status 1, and no sum, when the file cannot
// be opened or read or the line cannot be written.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "open_input.h"
#include "stdfds.h"
#if defined(__SSE2__)
#include <immintrin.h>
#endif

enum { CHUNK = 4096 };

// Not on a cache-line boundary: on x86 the kernel's copy from the page cache into
// such a buffer is several per cent faster (bench/imgcheck.sh).
alignas(4096) static unsigned char area[CHUNK + 64];
static unsigned char *const buf = area + 32;

// Adds bytes a machine word at a time: the word's even and odd bytes go into 16-bit
// lanes of an accumulator. A lane gains at most 2 * 255 a word, so after 128 words it
// is emptied into the sum before it can carry into its neighbour.
static uint16_t add_words(uint16_t sum, const unsigned char *p, size_t n) {
  typedef unsigned long word;
  const word low = ~word(0) / 0xffff * 0xff;  // 0x00ff in every lane
  while (n > 0 && reinterpret_cast<uintptr_t>(p) % sizeof(word) != 0) {
    sum += *p++;
    n--;
  }
  while (n >= sizeof(word)) {
    size_t words = n / sizeof(word) < 128 ? n / sizeof(word) : 128;
    auto q = static_cast<const unsigned char *>(__builtin_assume_aligned(p, sizeof(word)));
    word acc = 0;
    for (size_t i = 0; i < words; i++) {
      word w;
      memcpy(&w, q + i * sizeof(word), sizeof w);
      acc += (w & low) + ((w >> 8) & low);
    }
    for (unsigned s = 0; s < sizeof(word) * 8; s += 16) sum += uint16_t(acc >> s);
    p += words * sizeof(word);
    n -= words * sizeof(word);
  }
  while (n > 0) {
    sum += *p++;
    n--;
  }
  return sum;
}

#if defined(__SSE2__)
// psadbw against zero sums 16 bytes into two 64-bit lanes in one instruction; two
// accumulators let consecutive ones overlap. The tail goes the portable way.
static uint16_t add_sse2(uint16_t sum, const unsigned char *p, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, b = zero;
  for (; n >= 32; p += 32, n -= 32) {
    a = _mm_add_epi64(a, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), zero));
    b = _mm_add_epi64(b, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16)), zero));
  }
  a = _mm_add_epi64(a, b);
  sum += uint16_t(_mm_cvtsi128_si32(a) + _mm_cvtsi128_si32(_mm_srli_si128(a, 8)));
  return add_words(sum, p, n);
}
#endif

#if defined(__SSE2__)
// The same with 32 bytes a step, where the processor has AVX2 (asked at run time):
// half the instructions of SSE2 for the same bytes.
__attribute__((target("avx2"))) static uint16_t add_avx2(uint16_t sum, const unsigned char *p, size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i a = zero, b = zero;
  for (; n >= 64; p += 64, n -= 64) {
    a = _mm256_add_epi64(a, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)), zero));
    b = _mm256_add_epi64(b, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32)), zero));
  }
  a = _mm256_add_epi64(a, b);
  __m128i s = _mm_add_epi64(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
  sum += uint16_t(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
  // Leaving the upper halves dirty would slow every SSE instruction after this one.
  _mm256_zeroupper();
  return add_sse2(sum, p, n);
}
#endif

static uint16_t add_bytes(uint16_t sum, const unsigned char *p, size_t n) {
#if defined(__SSE2__)
  if (__builtin_cpu_supports("avx2")) return add_avx2(sum, p, n);
  return add_sse2(sum, p, n);
#else
  return add_words(sum, p, n);
#endif
}

int main(int argc, char **argv) {
  hold_standard_fds();
  if (argc < 2) {
    fputs("usage: tallyfile FILE\n", stderr);
    return 1;
  }
  uint16_t sum = 0;
  int fd = open_input(argv[1]);
  if (fd < 0) {
    perror("open");
    return 1;
  }
  // Only the end of the file ends the sum: a failed read would make a partial sum
  // look like the image's.
  for (;;) {
    ssize_t n = read(fd, buf, CHUNK);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      perror("read");
      return 1;
    }
    if (n == 0) break;
    sum = add_bytes(sum, buf, n);
  }
  close(fd);
  // A script that reads no line must not be told all went well.
  if (printf("%d\n", sum) < 0 || fflush(stdout) == EOF) {
    perror("write");
    return 1;
  }
  return 0;
}
