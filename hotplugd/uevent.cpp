// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// Checks a uevent message as the kernel writes it. Every string must be ended inside
// the message, the first must be ACTION@DEVPATH with both parts present, each other one
// KEY=VALUE with a key; SUBSYSTEM must be there and not empty: an empty one would be a
// leading part of every subsystem name the agent knows.
#include "uevent.h"

#include <string.h>

static const char* value_of(const char* var, const char* key) {
  size_t n = strlen(key);
  return strncmp(var, key, n) == 0 && var[n] == '=' ? var + n + 1 : nullptr;
}

// Decimal digits only, at most 20 and within 64 bits; else false.
static bool read_seqnum(const char* s, unsigned long long* out) {
  unsigned long long v = 0;
  if (*s == '\0') return false;
  for (; *s; s++) {
    if (*s < '0' || *s > '9') return false;
    unsigned d = static_cast<unsigned>(*s - '0');
    if (v > (~0ULL - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

uevent_verdict uevent_read(const char* msg, size_t len, uevent* ev) {
  if (len > UEVENT_MAX) return UEVENT_TOO_LONG;
  if (len >= 8 && memcmp(msg, "libudev", 8) == 0) return UEVENT_LIBUDEV;
  if (len == 0) return UEVENT_EMPTY;
  if (msg[len - 1] != '\0') return UEVENT_UNTERMINATED;
  const char* const end = msg + len;
  const char* at = strchr(msg, '@');
  if (!at || at == msg || at[1] == '\0') return UEVENT_NO_AT;
  const char* subsystem = nullptr;
  const char* seqnum = nullptr;
  int count = 0;
  for (const char* s = msg + strlen(msg) + 1; s < end; s += strlen(s) + 1) {
    const char* eq = strchr(s, '=');
    if (!eq || eq == s) return UEVENT_NOT_VARIABLE;
    if (count == UEVENT_MAX_VARS) return UEVENT_TOO_MANY;
    ev->vars[count++] = s;
    if (!subsystem) subsystem = value_of(s, "SUBSYSTEM");
    if (!seqnum) seqnum = value_of(s, "SEQNUM");
  }
  if (!subsystem || *subsystem == '\0') return UEVENT_NO_SUBSYSTEM;
  ev->count = count;
  ev->subsystem = subsystem;
  ev->has_seqnum = seqnum && read_seqnum(seqnum, &ev->seqnum);
  return UEVENT_OK;
}

bool uevent_kernel_seqnum(const char* msg, size_t len, unsigned long long* seqnum) {
  if (len == 0 || len > UEVENT_MAX || msg[len - 1] != '\0') return false;
  size_t digits = len - 1;
  while (digits > 0 && msg[digits - 1] >= '0' && msg[digits - 1] <= '9') digits--;
  return digits >= 7 && memcmp(msg + digits - 7, "SEQNUM=", 7) == 0 && read_seqnum(msg + digits, seqnum);
}

const char* uevent_problem(uevent_verdict v) {
  switch (v) {
    case UEVENT_OK: return "none";
    case UEVENT_LIBUDEV: return "udev's format";
    case UEVENT_TOO_LONG: return "too long";
    case UEVENT_EMPTY: return "empty";
    case UEVENT_UNTERMINATED: return "a string not ended";
    case UEVENT_NO_AT: return "no ACTION@DEVPATH";
    case UEVENT_NOT_VARIABLE: return "a string that is not KEY=VALUE";
    case UEVENT_TOO_MANY: return "too many variables";
    case UEVENT_NO_SUBSYSTEM: return "no SUBSYSTEM";
  }
  return "unknown";
}
