// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The loss report against a fake kernel socket that behaves as the kernel's does: a
// queue of a few messages; a message that finds it full is dropped, the first of a run
// with ENOBUFS, and every one after it until a receive leaves the queue empty. Events
// are numbered when raised and sent a little later, up to four at once, so that they
// come out of order; other namespaces' take numbers that never come; forged messages
// (no number the daemon reads) and ones whose number could not be read come too. The
// daemon's side is its receive path: a receive, maybe a pause (another sender runs),
// the check for an empty queue, the message noted. Every line said is held to what
// happened. The report keeps the daemon's state for its life: each run is one process.
#include "losses.h"

#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

static long now;  // the fake kernel's clock, one tick a step
struct said_line {
  long at;
  std::string text;
};
static std::vector<said_line> said;

void log_line(int, const char* format, ...) {
  char b[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(b, sizeof b, format, ap);
  va_end(ap);
  said.push_back({now, b});
}

namespace {
enum kind { EVENT, FORGED, UNREAD };
struct msg {
  kind k;
  unsigned long long seq;
  long sent;
};

struct fake {
  std::mt19937 rng;
  std::deque<msg> queue;
  size_t room = 6;
  bool congested = false, error = false;
  unsigned long long count = 100;          // the kernel's count of events numbered
  std::vector<unsigned long long> raised;  // numbered, not yet sent
  std::vector<std::vector<msg>> runs;      // what each overrun dropped
  struct taken {
    unsigned long long seq;
    long took, at, sent;
  };                          // dequeued, noted, sent
  std::vector<taken> heard;   // numbered messages the daemon took
  std::vector<long> enobufs;  // when each ENOBUFS was taken

  explicit fake(unsigned seed) : rng(seed) {}
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  void deliver(const msg& m) {
    if (congested || queue.size() >= room) {
      if (!congested) runs.emplace_back();
      if (!congested) error = true;
      congested = true;
      runs.back().push_back(m);
    } else {
      queue.push_back(m);
    }
  }
  // One thing the rest of the system does.
  void kernel_step() {
    now++;
    int r = pick(10);
    if (r < 3 && raised.size() < 4) raised.push_back(++count);
    else if (r < 6 && !raised.empty()) {
      int i = pick(static_cast<int>(raised.size()));
      deliver({EVENT, raised[i], now});
      raised.erase(raised.begin() + i);
    } else if (r == 6) ++count;  // another namespace's
    else if (r == 7) deliver({FORGED, 0, now});
    else if (r == 8 && pick(8) == 0) deliver({UNREAD, ++count, now});
  }
  void wake() {
    if (queue.empty()) congested = false;
  }
  // The daemon's receive(): PAUSE steps of the kernel between the receive and the check.
  void receive(int pause) {
    now++;
    if (error) {
      error = false;
      enobufs.push_back(now);
      loss_overrun();
      wake();
      for (int i = 0; i < pause; i++) kernel_step();
      if (loss_unplaced() && queue.empty()) loss_drained();
      return;
    }
    if (queue.empty()) {
      wake();
      loss_drained();
      return;
    }
    msg m = queue.front();
    queue.pop_front();
    long took = now;
    wake();
    for (int i = 0; i < pause; i++) kernel_step();
    bool empty = loss_unplaced() && queue.empty();
    now++;
    if (m.k == EVENT) loss_heard(m.seq);
    if (m.k == UNREAD) loss_heard_unread(count);
    if (m.k != FORGED) heard.push_back({m.seq, took, now, m.sent});
    if (empty) loss_drained();
  }
};

// Each line held to what happened; counts of overruns said and placed.
void judge(const fake& f) {
  size_t dropped_said = 0, placed = 0;
  for (const said_line& l : said) {
    if (l.text == "the kernel dropped messages: receive buffer full") {
      ASSERT_LT(dropped_said, f.enobufs.size()) << l.text;
      EXPECT_EQ(l.at, f.enobufs[dropped_said]) << "said as it was taken";
      dropped_said++;
      continue;
    }
    unsigned long long a = 0, b = 0, n = 0, between = 0;
    unsigned k = 1;
    bool has_a = sscanf(l.text.c_str(), "messages dropped after SEQNUM %llu and before SEQNUM %llu", &a, &b) == 2;
    ASSERT_TRUE(has_a || sscanf(l.text.c_str(), "messages dropped before SEQNUM %llu", &b) == 1) << l.text;
    size_t p = l.text.find(" (");
    if (p != std::string::npos) {
      ASSERT_EQ(sscanf(l.text.c_str() + p, " (%u overruns)", &k), 1) << l.text;
    }
    // B: the message taken as it was said. A: one taken before the first ENOBUFS.
    bool b_now = false;
    for (const auto& h : f.heard) b_now |= h.seq == b && h.at == l.at;
    EXPECT_TRUE(b_now) << l.text;
    long a_at = -1;
    for (const auto& h : f.heard)
      if (has_a && h.seq == a) a_at = h.took;
    ASSERT_LT(placed + k - 1, f.runs.size()) << l.text;
    if (has_a) {
      EXPECT_TRUE(a_at >= 0 && a_at < f.enobufs[placed]) << l.text;
    }
    // Every message those overruns dropped was sent after A came and before B.
    long b_sent = -1;
    for (const auto& h : f.heard)
      if (h.seq == b && h.at == l.at) b_sent = h.sent;
    for (unsigned r = 0; r < k; r++)
      for (const msg& m : f.runs[placed + r])
        EXPECT_TRUE(m.sent > a_at && m.sent < b_sent)
            << l.text << ": sent " << m.sent << ", A taken " << a_at << ", B sent " << b_sent;
    // The count: exactly the SEQNUMs between not heard by then.
    if (l.text.find("no SEQNUM between") != std::string::npos) {
      EXPECT_EQ(b, a + 1) << l.text;
    }
    if (l.text.find(" of the ") != std::string::npos) {
      ASSERT_EQ(sscanf(l.text.c_str() + l.text.find(", ") + 2, "%llu of the %llu", &n, &between), 2) << l.text;
      EXPECT_EQ(between, b - a - 1) << l.text;
      std::set<unsigned long long> by_then;
      for (const auto& h : f.heard)
        if (h.at < l.at && h.seq > a && h.seq < b) by_then.insert(h.seq);
      EXPECT_EQ(n, between - by_then.size()) << l.text;
    }
    placed += k;
  }
  EXPECT_EQ(dropped_said, f.enobufs.size()) << "every ENOBUFS said";
  EXPECT_EQ(placed, f.runs.size()) << "every overrun placed once";
}

// A run in a process of its own; its failures fail the test.
template <typename F>
void alone(F body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
}  // namespace

TEST(LossReport, HoldsToWhatTheKernelDidUnderAnyInterleaving) {
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  if (const char* s = getenv("HH_SEED")) seed = static_cast<unsigned>(strtoul(s, nullptr, 10));
  SCOPED_TRACE("HH_SEED=" + std::to_string(seed));
  for (unsigned run = 0; run < 40; run++) {
    alone([&] {
      fake f(seed + run);
      bool held = false;  // the daemon stopped, or busy with agents: it falls behind
      for (int step = 0; step < 4000; step++) {
        if (f.pick(40) == 0) held = !held;
        if (held || f.pick(2) == 0) f.kernel_step();
        else f.receive(f.pick(4) == 0 ? f.pick(5) : 0);
      }
      // The end: what is raised is sent and taken, then one more event places the last loss.
      while (!f.raised.empty()) {
        f.deliver({EVENT, f.raised.back(), ++now});
        f.raised.pop_back();
        f.receive(0);
      }
      for (int i = 0; i < 20 && (f.error || !f.queue.empty() || loss_unplaced()); i++) f.receive(0);
      f.deliver({EVENT, ++f.count, ++now});
      f.receive(0);
      judge(f);
      EXPECT_FALSE(f.runs.empty()) << "no overrun to judge";
    });
  }
}
