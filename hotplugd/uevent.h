// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The kernel's uevent message: "ACTION@DEVPATH", then "KEY=VALUE" strings, each ended
// by a NUL. The reader checks one and points into it; it copies and allocates nothing.
#pragma once
#include <stddef.h>

// Longer messages are refused: the kernel's are at most its 2 KiB of variables and the
// header.
constexpr size_t UEVENT_MAX = 8192;
// The kernel's own limit on an event's variables (UEVENT_NUM_ENVP).
constexpr int UEVENT_MAX_VARS = 64;

enum uevent_verdict {
  UEVENT_OK,
  UEVENT_LIBUDEV,  // udev's own format ("libudev" magic): not the kernel's, ignored
  UEVENT_TOO_LONG,
  UEVENT_EMPTY,
  UEVENT_UNTERMINATED,
  UEVENT_NO_AT,
  UEVENT_NOT_VARIABLE,
  UEVENT_TOO_MANY,
  UEVENT_NO_SUBSYSTEM,
};

struct uevent {
  const char* vars[UEVENT_MAX_VARS];  // the "KEY=VALUE" strings in the message's order
  int count;
  const char* subsystem;      // the first SUBSYSTEM's value, never empty
  unsigned long long seqnum;  // the first SEQNUM's value, when has_seqnum
  bool has_seqnum;
};

// Reads LEN bytes at MSG; EV is filled only for UEVENT_OK.
uevent_verdict uevent_read(const char* msg, size_t len, uevent* ev);
// The number the kernel gave a message it sent: "SEQNUM=N" and a NUL, which it appends
// to whatever the message held (a string of its own only when that ended in a NUL), so
// that no earlier SEQNUM is taken for it. False when the message does not end so.
bool uevent_kernel_seqnum(const char* msg, size_t len, unsigned long long* seqnum);
// What is wrong with a message, for the log.
const char* uevent_problem(uevent_verdict v);
