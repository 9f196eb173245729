// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// libFuzzer target: parse_process on any line, then the record checked against the
// line itself; convert_special_character with the first two bytes as its characters.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "token.h"

static void require(bool ok) {
  if (!ok) abort();
}

static void check_parse(const char* line) {
  int n = parse_process(line);
  require(n == tokenset.token_count && n >= 0 && n <= 64);
  // The words of the line, up to its end, in order.
  const char* p = line;
  const char* const text_end = tokenset.text + sizeof tokenset.text;
  char* at = tokenset.text;
  int k = 0;
  for (;; k++) {
    while (*p == ' ') p++;
    if (*p == '\0' || *p == '\n') break;
    size_t len = strcspn(p, " \n");
    if (k == n) {
      require(len + 1 > static_cast<size_t>(text_end - at));  // stopped only for want of room
      break;
    }
    require(tokenset.tokens[k] == at);
    require(memcmp(at, p, len) == 0 && at[len] == '\0');
    require(tokenset.first_char[k] == *p);
    at += len + 1;
    p += len;
  }
  require(k == n);
  for (int j = n; j < 128; j++) require(tokenset.tokens[j] == nullptr && tokenset.first_char[j] == 0);
  for (; at < text_end; at++) require(*at == '\0');
}

static void check_convert(char from, char to, const char* line, size_t len) {
  static char buf[4097];
  memcpy(buf, line, len + 1);
  convert_special_character(buf, from, to);
  size_t stop = strcspn(line, "\r\n");
  for (size_t i = 0; i <= len; i++) {
    bool replaced = i < stop && line[i] == from;
    require(buf[i] == (replaced ? to : line[i]));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char line[4097];
  if (size > 4096) size = 4096;
  memcpy(line, data, size);
  line[size] = '\0';
  check_parse(line);
  if (size >= 2) check_convert(line[0], line[1], line + 2, strlen(line + 2));
  return 0;
}
