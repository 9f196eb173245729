// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The uevent reader, in process: what it takes, what it refuses and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uevent.h"

namespace {

using namespace std::string_literals;

// The names run from V0 to V(n-1), so vars(63) ends in V62=x. Each string is a legal variable,
// which leaves the number of variables as the only thing a message built from them can be refused
// for.
std::string vars(int n) {
  std::string s;
  for (int i = 0; i < n; i++) {
    s += 'V';
    s += std::to_string(i);
    // The length of 3 takes in the literal's own terminator; without it append would stop after
    // the x and the variables would run together.
    s.append("=x", 3);  // with its NUL
  }
  return s;
}

// With the s suffix the written NUL counts, which makes 16 bytes. The case tables below are built
// from this string, and so is sized(), so it has to be defined above them: objects in one file are
// initialised in the order they appear.
const std::string header = "add@/devices/hh\0"s;

// A well-formed message of exactly SIZE bytes: its last variable X takes up the rest.
std::string sized(size_t size) {
  // The fixed part is 16 + 17 + 2 = 35 bytes and the closing NUL one more, so SIZE must be at
  // least 36; below that the subtraction in the next statement wraps round to a huge count.
  std::string m = header + "SUBSYSTEM=gadget\0X="s;
  m.append(size - m.size() - 1, 'x');
  m.push_back('\0');
  return m;
}

// The message is a std::string because most cases hold NULs inside, and its size() is the length
// handed to the reader.
struct refused {
  const char* name;
  std::string message;
  uevent_verdict verdict;
};

// Some cases also fix which verdict wins when two could apply. The udev message with bytes after
// its magic does not end in a NUL, and the magic alone has no @, yet both must give
// UEVENT_LIBUDEV. The 65 variables are SUBSYSTEM and the 64 from vars(). When adding a case, do
// not let a digit follow \0 in a literal: it would be read as part of the octal escape.
const refused refused_cases[] = {
    {"empty", "", UEVENT_EMPTY},
    {"one NUL: an empty header", "\0"s, UEVENT_NO_AT},
    {"no @", "add/devices/hh\0SUBSYSTEM=gadget\0"s, UEVENT_NO_AT},
    {"no action before @", "@/devices/hh\0SUBSYSTEM=gadget\0"s, UEVENT_NO_AT},
    {"no path after @", "add@\0SUBSYSTEM=gadget\0"s, UEVENT_NO_AT},
    {"@ only in a variable", "add\0SUBSYSTEM=gadget\0DEVPATH=a@b\0"s, UEVENT_NO_AT},
    {"header not ended", "add@/devices/hh"s, UEVENT_UNTERMINATED},
    {"last variable not ended", header + "SUBSYSTEM=gadget\0ACTION=add"s, UEVENT_UNTERMINATED},
    {"no SUBSYSTEM", header + "ACTION=add\0SEQNUM=1\0"s, UEVENT_NO_SUBSYSTEM},
    {"no variables at all", header, UEVENT_NO_SUBSYSTEM},
    {"empty SUBSYSTEM", header + "SUBSYSTEM=\0"s, UEVENT_NO_SUBSYSTEM},
    {"the first SUBSYSTEM counts, and is empty", header + "SUBSYSTEM=\0SUBSYSTEM=gadget\0"s, UEVENT_NO_SUBSYSTEM},
    {"SUBSYSTEM only as part of a name", header + "XSUBSYSTEM=gadget\0SUBSYSTEMS=gadget\0"s, UEVENT_NO_SUBSYSTEM},
    {"a string without =", header + "SUBSYSTEM=gadget\0JUNK\0"s, UEVENT_NOT_VARIABLE},
    {"an empty string", header + "\0SUBSYSTEM=gadget\0"s, UEVENT_NOT_VARIABLE},
    {"an empty name", header + "=x\0SUBSYSTEM=gadget\0"s, UEVENT_NOT_VARIABLE},
    {"65 variables", header + "SUBSYSTEM=gadget\0"s + vars(64), UEVENT_TOO_MANY},
    {"one byte too long", sized(UEVENT_MAX + 1), UEVENT_TOO_LONG},
    {"udev's format", "libudev\0\xfe\xed\xca\xfe"s, UEVENT_LIBUDEV},
    {"udev's format, magic alone", "libudev\0"s, UEVENT_LIBUDEV},
};

// Only the verdict is looked at, so ev can stay uninitialised. The second call to uevent_read
// supplies the verdict's wording for the failure text.
TEST(UeventReader, RefusesWhatTheKernelDoesNotSend) {
  for (const refused& c : refused_cases) {
    uevent ev;
    EXPECT_EQ(uevent_read(c.message.data(), c.message.size(), &ev), c.verdict)
        << c.name << " (" << uevent_problem(uevent_read(c.message.data(), c.message.size(), &ev)) << ")";
  }
}

// The strings in vars stand in message order and without their NULs. seqnum is compared only where
// has_seqnum is true; the 0 in the other cases is a filler.
struct taken {
  const char* name;
  std::string message;
  std::vector<std::string> vars;
  const char* subsystem;
  bool has_seqnum;
  unsigned long long seqnum;
};

// A SEQNUM that is no number, or is past 2^64 - 1 = 18446744073709551615, does not get the message
// refused: it is taken with has_seqnum false. In the longest case X starts at offset 16 + 17 = 33,
// and UEVENT_MAX - 34 leaves out those 33 bytes and the final NUL.
const taken taken_cases[] = {
    {"the kernel's add",
     header + "ACTION=add\0DEVPATH=/devices/hh\0SUBSYSTEM=gadget\0SEQNUM=1234\0"s,
     {"ACTION=add", "DEVPATH=/devices/hh", "SUBSYSTEM=gadget", "SEQNUM=1234"},
     "gadget",
     true,
     1234},
    {"values keep blanks, = and @",
     header + "SUBSYSTEM=power_off\0X=a b=c@d\0"s,
     {"SUBSYSTEM=power_off", "X=a b=c@d"},
     "power_off",
     false,
     0},
    {"empty value", header + "SUBSYSTEM=usb\0EMPTY=\0"s, {"SUBSYSTEM=usb", "EMPTY="}, "usb", false, 0},
    {"the first SUBSYSTEM counts",
     header + "SUBSYSTEM=a\0SUBSYSTEM=b\0"s,
     {"SUBSYSTEM=a", "SUBSYSTEM=b"},
     "a",
     false,
     0},
    {"SEQNUM not a number", header + "SUBSYSTEM=a\0SEQNUM=12x\0"s, {"SUBSYSTEM=a", "SEQNUM=12x"}, "a", false, 0},
    {"SEQNUM past 64 bits",
     header + "SUBSYSTEM=a\0SEQNUM=18446744073709551616\0"s,
     {"SUBSYSTEM=a", "SEQNUM=18446744073709551616"},
     "a",
     false,
     0},
    {"SEQNUM at 64 bits",
     header + "SUBSYSTEM=a\0SEQNUM=18446744073709551615\0"s,
     {"SUBSYSTEM=a", "SEQNUM=18446744073709551615"},
     "a",
     true,
     18446744073709551615ULL},
    {"a message as long as may be",
     sized(UEVENT_MAX),
     {"SUBSYSTEM=gadget", sized(UEVENT_MAX).substr(33, UEVENT_MAX - 34)},
     "gadget",
     false,
     0},
};

TEST(UeventReader, TakesTheKernelsFormat) {
  for (const taken& c : taken_cases) {
    uevent ev{};
    // ASSERT leaves the whole test at the first message refused, as the checks below need the
    // fields of an accepted one.
    ASSERT_EQ(uevent_read(c.message.data(), c.message.size(), &ev), UEVENT_OK) << c.name;
    // Building strings from the pointers compares contents only; the bounds checked below show
    // that the pointers lead into the message itself and not to a copy.
    std::vector<std::string> got(ev.vars, ev.vars + ev.count);
    EXPECT_EQ(got, c.vars) << c.name;
    for (int i = 0; i < ev.count; i++) {
      EXPECT_GE(ev.vars[i], c.message.data()) << c.name << ": points into the message";
      EXPECT_LT(ev.vars[i], c.message.data() + c.message.size()) << c.name << ": points into the message";
    }
    EXPECT_STREQ(ev.subsystem, c.subsystem) << c.name;
    EXPECT_EQ(ev.has_seqnum, c.has_seqnum) << c.name;
    if (c.has_seqnum) {
      EXPECT_EQ(ev.seqnum, c.seqnum) << c.name;
    }
  }
}

// The kernel's limit is the reader's: 64 variables pass, SUBSYSTEM among them.
TEST(UeventReader, SixtyFourVariables) {
  // One SUBSYSTEM and 63 from vars() make 64; the header is not counted. SUBSYSTEM takes index 0,
  // so V62 lands at index 63.
  std::string m = header + "SUBSYSTEM=gadget\0"s + vars(63);
  uevent ev{};
  ASSERT_EQ(uevent_read(m.data(), m.size(), &ev), UEVENT_OK);
  EXPECT_EQ(ev.count, UEVENT_MAX_VARS);
  EXPECT_STREQ(ev.vars[63], "V62=x");
}

// The length given counts, not the first NUL: bytes past it are not read.
TEST(UeventReader, ReadsOnlyTheLengthGiven) {
  std::string m = header + "SUBSYSTEM=gadget\0SEQNUM=7\0"s;
  uevent ev{};
  // "SEQNUM=7" and its NUL are 9 bytes, so this length ends exactly on SUBSYSTEM's NUL and the
  // number lies just outside it. With one byte less than the whole, the last byte given is the 7,
  // and the NUL behind it must not count as the ending.
  ASSERT_EQ(uevent_read(m.data(), m.size() - 9, &ev), UEVENT_OK);
  EXPECT_EQ(ev.count, 1);
  EXPECT_FALSE(ev.has_seqnum);
  EXPECT_EQ(uevent_read(m.data(), m.size() - 1, &ev), UEVENT_UNTERMINATED);
}

// The kernel's number is what it appends last, "SEQNUM=N" and a NUL, whatever the
// message held before it (an earlier SEQNUM, or a last string not ended, which its
// number then ends). Columns: the case, the message, the number (0: none read).
struct numbered {
  const char* name;
  std::string message;
  unsigned long long seqnum;
};
// Several of these messages have no header or no SUBSYSTEM, which uevent_read would refuse; the
// number is still read from the tail. Since 0 stands for "none read", a message whose number
// really is 0 cannot be put in this table.
const numbered numbered_cases[] = {
    {"the kernel's event", header + "SUBSYSTEM=gadget\0SEQNUM=1234\0"s, 1234},
    {"an earlier SEQNUM is not the kernel's", header + "SEQNUM=1\0SUBSYSTEM=a\0SEQNUM=99\0"s, 99},
    {"after a string not ended", "garbageSEQNUM=7\0"s, 7},
    {"nothing but the number", "SEQNUM=5\0"s, 5},
    {"at 64 bits", "SEQNUM=18446744073709551615\0"s, 18446744073709551615ULL},
    {"past 64 bits", "SEQNUM=18446744073709551616\0"s, 0},
    {"not ended by a NUL", header + "SEQNUM=12"s, 0},
    {"no digits", header + "SEQNUM=\0"s, 0},
    {"not last", header + "SEQNUM=12\0SUBSYSTEM=a\0"s, 0},
    {"its name ends a string not ended", header + "XSEQNUM=3\0"s, 3},
    {"too short for the name", "EQNUM=3\0"s, 0},
    {"empty", ""s, 0},
    {"past the longest", sized(UEVENT_MAX) + "SEQNUM=1\0"s, 0},
};

TEST(UeventReader, TheKernelsNumberIsItsLast) {
  for (const numbered& c : numbered_cases) {
    unsigned long long got = 0;
    bool read = uevent_kernel_seqnum(c.message.data(), c.message.size(), &got);
    // The return value is checked for every case, the number only when one was read.
    EXPECT_EQ(read, c.seqnum != 0) << c.name;
    if (read) {
      EXPECT_EQ(got, c.seqnum) << c.name;
    }
  }
}

}  // namespace
