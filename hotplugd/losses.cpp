// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// One report of where the loss lies, once it can be placed; overruns that come before
// then (a second flood before the next message) join it, so that each is placed once.
// It names the message before and the one after by their SEQNUMs, and counts the
// SEQNUMs between that were not heard by then: every one it heard before the overrun
// is at most the first, and those heard since it counts, so the count is exact unless a
// message it heard since may lie beyond the second (out of order) or its number could
// not be read; then it says no count. Not heard is all it claims of them: lost here,
// or another namespace's, or forged.
#include "losses.h"

#include <stdio.h>
#include <syslog.h>

#include "logwriter.h"

static bool seen;  // a SEQNUM heard, the largest: top
static unsigned long long top;
static unsigned long long unread;   // every unread SEQNUM heard is at most this
static bool open, drained, unsure;  // a loss not yet placed; its queue seen empty
static bool has_from;
static unsigned long long from, heard, window_top;  // top before it; heard since: above from, largest
static unsigned overruns;

void loss_overrun() {
  log_line(LOG_WARNING, "the kernel dropped messages: receive buffer full");
  if (!open) {
    open = true;
    overruns = 0;
    has_from = seen;
    from = top;
    heard = window_top = 0;
    unsure = seen && unread > top;
  }
  overruns++;
  drained = false;
}

bool loss_unplaced() { return open && !drained; }

void loss_drained() {
  if (open) drained = true;
}

static void place(unsigned long long to) {
  open = false;
  char times[32] = "";
  if (overruns > 1) snprintf(times, sizeof times, " (%u overruns)", overruns);
  if (!has_from) {
    log_line(LOG_WARNING, "messages dropped before SEQNUM %llu%s", to, times);
    return;
  }
  unsigned long long between = to > from ? to - from - 1 : 0;
  if (to <= from || unsure || window_top >= to || heard > between)
    log_line(LOG_WARNING, "messages dropped after SEQNUM %llu and before SEQNUM %llu%s", from, to, times);
  else if (between == 0)
    log_line(LOG_WARNING, "messages dropped after SEQNUM %llu and before SEQNUM %llu, no SEQNUM between%s", from, to,
             times);
  else
    log_line(LOG_WARNING,
             "messages dropped after SEQNUM %llu and before SEQNUM %llu, %llu of the %llu SEQNUMs between not heard by "
             "then%s",
             from, to, between - heard, between, times);
}

void loss_heard(unsigned long long seqnum) {
  if (open && drained) {
    place(seqnum);
  } else if (open) {
    if (seqnum > from) heard++;
    if (seqnum > window_top) window_top = seqnum;
  }
  if (!seen || seqnum > top) top = seqnum;
  seen = true;
}

void loss_heard_unread(unsigned long long bound) {
  if (open) unsure = true;
  if (bound > unread) unread = bound;
}
