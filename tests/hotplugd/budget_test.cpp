// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The daemon's log budget: ten lines a minute, then a count of those left out.
#include "budget.h"

#include <gtest/gtest.h>

namespace {

// Takes N lines at NOW; returns how many were allowed, the last left_out in *LEFT.
int take(log_budget* b, time_t now, int n, unsigned long* left) {
  int allowed = 0;
  for (int i = 0; i < n; i++) allowed += budget_take(b, now, left);
  return allowed;
}

TEST(LogBudget, TenAMinuteThenTheCountOfThoseLeftOut) {
  log_budget b{};
  unsigned long left = 99;
  EXPECT_EQ(take(&b, 1000, 1, &left), 1);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(take(&b, 1000, 9, &left), 9);
  EXPECT_EQ(take(&b, 1059, 25, &left), 0) << "still the same minute";
  EXPECT_EQ(take(&b, 1060, 1, &left), 1) << "a new minute";
  EXPECT_EQ(left, 25u);
  EXPECT_EQ(take(&b, 1060, 1, &left), 1);
  EXPECT_EQ(left, 0u) << "the count starts again";
}

TEST(LogBudget, AClockSetBackStartsANewMinute) {
  log_budget b{};
  unsigned long left = 0;
  EXPECT_EQ(take(&b, 5000, 12, &left), 10);
  EXPECT_EQ(take(&b, 4000, 1, &left), 1);
  EXPECT_EQ(left, 2u);
}

// A device whose clock starts near 0: the first minute is not taken as used up.
TEST(LogBudget, FromTheEpoch) {
  log_budget b{};
  unsigned long left = 0;
  EXPECT_EQ(take(&b, 0, 11, &left), 10);
  EXPECT_EQ(take(&b, 30, 11, &left), 0);
}

}  // namespace
