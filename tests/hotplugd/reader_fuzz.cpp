// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// libFuzzer target: uevent_read on any bytes, its verdict checked against the message
// walked here on its own. The input is copied into a buffer of exactly its size, so
// that the sanitizer sees any read past the length given.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "uevent.h"

static void require(bool ok) {
  if (!ok) abort();
}

static bool starts(const char* s, size_t n, const char* key) {
  size_t k = strlen(key);
  return n > k && memcmp(s, key, k) == 0 && s[k] == '=';
}

// The verdict the message deserves, found string by string without the C library's
// string functions: strings are cut at each NUL within the length.
static uevent_verdict expected(const char* m, size_t len, const char** subsystem) {
  if (len > UEVENT_MAX) return UEVENT_TOO_LONG;
  if (len >= 8 && memcmp(m, "libudev\0", 8) == 0) return UEVENT_LIBUDEV;
  if (len == 0) return UEVENT_EMPTY;
  if (m[len - 1] != '\0') return UEVENT_UNTERMINATED;
  size_t start = 0, index = 0, count = 0;
  *subsystem = nullptr;
  for (size_t i = 0; i < len; i++) {
    if (m[i] != '\0') continue;
    const char* s = m + start;
    size_t n = i - start;
    const void* at = memchr(s, '@', n);
    const void* eq = memchr(s, '=', n);
    if (index == 0) {
      if (!at || at == s || static_cast<const char*>(at) == s + n - 1) return UEVENT_NO_AT;
    } else {
      if (!eq || eq == s) return UEVENT_NOT_VARIABLE;
      if (count == UEVENT_MAX_VARS) return UEVENT_TOO_MANY;
      count++;
      if (!*subsystem && starts(s, n, "SUBSYSTEM")) *subsystem = s + 10;
    }
    index++;
    start = i + 1;
  }
  if (!*subsystem || **subsystem == '\0') return UEVENT_NO_SUBSYSTEM;
  return UEVENT_OK;
}

// SEQNUM's value as a number: digits only, within 64 bits (leading zeros allowed).
static bool number(const char* v, unsigned long long* out) {
  if (*v == '\0') return false;
  for (const char* p = v; *p; p++)
    if (*p < '0' || *p > '9') return false;
  while (v[0] == '0' && v[1] != '\0') v++;
  size_t n = strlen(v);
  if (n > 20 || (n == 20 && strcmp(v, "18446744073709551615") > 0)) return false;
  *out = strtoull(v, nullptr, 10);
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char* m = static_cast<char*>(malloc(size ? size : 1));
  memcpy(m, data, size);
  uevent ev;
  const char* subsystem;
  uevent_verdict v = uevent_read(m, size, &ev);
  require(v == expected(m, size, &subsystem));
  require(strcmp(uevent_problem(v), "unknown") != 0);
  if (v == UEVENT_OK) {
    // Every string after the header, in order, each a pointer into the message.
    const char* s = m + strlen(m) + 1;
    for (int i = 0; i < ev.count; i++) {
      require(ev.vars[i] == s);
      s += strlen(s) + 1;
    }
    require(s == m + size);
    require(ev.subsystem == subsystem);
    const char* seqnum = nullptr;
    for (int i = 0; i < ev.count && !seqnum; i++)
      if (strncmp(ev.vars[i], "SEQNUM=", 7) == 0) seqnum = ev.vars[i] + 7;
    unsigned long long want = 0;
    bool has = seqnum && number(seqnum, &want);
    require(ev.has_seqnum == has && (!has || ev.seqnum == want));
  }
  free(m);
  return 0;
}
