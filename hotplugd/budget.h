// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// How much the daemon may log of one kind of complaint: at most 10 lines a minute, so
// that a flood of bad messages cannot fill the log, and the first line logged after
// some were left out says how many.
#pragma once
#include <time.h>

struct log_budget {
  time_t start;  // of the current minute
  int used;
  unsigned long left_out;  // since the last line logged
};

// Whether a line may be logged at NOW; if so, *LEFT_OUT is how many were not since the
// last one. A clock set back starts a new minute.
static inline bool budget_take(log_budget* b, time_t now, unsigned long* left_out) {
  if (now - b->start >= 60 || now < b->start) {
    b->start = now;
    b->used = 0;
  }
  if (b->used == 10) {
    b->left_out++;
    return false;
  }
  b->used++;
  *left_out = b->left_out;
  b->left_out = 0;
  return true;
}
