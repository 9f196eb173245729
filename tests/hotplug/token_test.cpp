// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The tokenizer and the character substitution, in process.
#include "token.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// The whole record a parse that found `want` must leave, byte for byte.
void expect_record(const Tokens& want) {
  // The expected record is built by hand from the words, so want must itself fit in text, with one
  // NUL per word.
  static token_record expected;
  memset(&expected, 0, sizeof expected);
  size_t at = 0;
  for (size_t k = 0; k < want.size(); k++) {
    // The expected pointers lead into tokenset.text, not expected.text, because the loop below
    // compares addresses. For {"a", "b"} they are text + 0 and text + 2.
    expected.tokens[k] = tokenset.text + at;
    expected.first_char[k] = want[k][0];
    // The extra byte is the NUL that ends each token inside text.
    memcpy(expected.text + at, want[k].c_str(), want[k].size() + 1);
    at += want[k].size() + 1;
  }
  expected.token_count = static_cast<int>(want.size());
  EXPECT_EQ(tokenset.token_count, expected.token_count);
  // All 128 slots are compared, so those past the last token must be null and 0, with nothing left
  // from an earlier parse.
  for (size_t k = 0; k < 128; k++) {
    EXPECT_EQ(tokenset.tokens[k], expected.tokens[k]) << "tokens[" << k << "]";
    EXPECT_EQ(tokenset.first_char[k], expected.first_char[k]) << "first_char[" << k << "]";
  }
  // The whole array is compared, so bytes after the last token's NUL must be zero too.
  EXPECT_EQ(0, memcmp(tokenset.text, expected.text, sizeof expected.text));
}

// Each word is followed by a space, the last one included: repeat("ab", 2) gives "ab ab ".
std::string repeat(const std::string& word, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += word + " ";
  return s;
}

struct ParseCase {
  const char* name;
  std::string line;
  Tokens want;
};

const std::vector<ParseCase>& parse_cases() {
  // The size cases rest on a text of 128 bytes and one NUL per token. 64 one-letter tokens take 64
  // * 2 = 128; 42 two-letter ones take 42 * 3 = 126, and the two bytes left cannot hold a 43rd. In
  // the last case "ab" takes 3 and the next word needs 127 of the 125 left; "c" would fit, but
  // parsing has stopped by then.
  static const std::vector<ParseCase> cases = {
      {"empty line", "", {}},
      {"spaces only", "     ", {}},
      {"line feed only", "\n", {}},
      {"spaces then line feed", "   \n", {}},
      {"one word", "mount", {"mount"}},
      {"runs of spaces", "  one   two  three \n", {"one", "two", "three"}},
      {"tab does not separate", "a\tb c", {"a\tb", "c"}},
      {"carriage return stays in the last token", "cmd arg\r\n", {"cmd", "arg\r"}},
      {"line feed ends the line", "x y\nz w", {"x", "y"}},
      {"other bytes are token bytes", "\xe9t\xe9 -o,x=1", {"\xe9t\xe9", "-o,x=1"}},
      {"64 one-letter tokens fill text exactly", repeat("a", 64), Tokens(64, "a")},
      {"a 65th token does not fit", repeat("a", 65), Tokens(64, "a")},
      {"42 two-letter tokens fit, the 43rd would not", repeat("ab", 43), Tokens(42, "ab")},
      {"a token of 127 bytes fits", std::string(127, 'x'), {std::string(127, 'x')}},
      {"a token of 128 bytes does not", std::string(128, 'x'), {}},
      {"tokens after one that does not fit are dropped", "ab " + std::string(126, 'y') + " c", {"ab"}},
  };
  return cases;
}

TEST(HotplugParseProcess, Lines) {
  for (const ParseCase& c : parse_cases()) {
    SCOPED_TRACE(c.name);
    // The parse has to come first: it fills the global tokenset that expect_record reads.
    EXPECT_EQ(parse_process(c.line.c_str()), static_cast<int>(c.want.size()));
    expect_record(c.want);
  }
}

TEST(HotplugParseProcess, SecondParseClearsTheFirst) {
  // Twenty words fill 20 * 5 = 100 bytes of text; "a b" overwrites only four, so the rest must be
  // cleared.
  parse_process(repeat("word", 20).c_str());
  EXPECT_EQ(parse_process("a b"), 2);
  expect_record({"a", "b"});
  EXPECT_EQ(parse_process(""), 0);
  expect_record({});
}

TEST(HotplugParseProcess, TokensPointIntoText) {
  parse_process("alpha beta");
  EXPECT_EQ(tokenset.tokens[0], tokenset.text);
  // "alpha" and its NUL take 6 bytes.
  EXPECT_EQ(tokenset.tokens[1], tokenset.text + 6);
  EXPECT_STREQ(tokenset.tokens[1], "beta");
}

struct ConvertCase {
  const char* name;
  std::string line;
  char from, to;
  std::string want;  // the whole buffer, bytes after the stop included
};

TEST(HotplugConvertSpecialCharacter, Lines) {
  // The string holding NULs is given its length, 5, or it would end at the first one. "\377" is
  // octal because in "\xffb" the b would be read as another hex digit.
  const std::vector<ConvertCase> cases = {
      {"spaces before the line feed only", "a b c\n d e", ' ', '_', "a_b_c\n d e"},
      {"stops at a carriage return", "a b\r c", ' ', '_', "a_b\r c"},
      {"nothing to replace", "abc", 'x', 'y', "abc"},
      {"every byte", "aaa", 'a', 'b', "bbb"},
      {"NUL is never replaced", "a b\n", '\0', 'x', "a b\n"},
      {"line feed is never replaced", "a\nb", '\n', 'x', "a\nb"},
      {"carriage return is never replaced", "a\rb", '\r', 'x', "a\rb"},
      {"a NUL written does not end the walk", "a b c", ' ', '\0', std::string("a\0b\0c", 5)},
      {"a line feed written does not end the walk", "a b c", ' ', '\n', "a\nb\nc"},
      {"bytes above 0x7f compare as themselves", "\xe9t\xe9 i", '\xe9', 'e', "ete i"},
      {"and replace as themselves", "a-b", '-', '\xff', "a\377b"},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The substitution writes in place, so it works on a copy of the const case.
    std::string buf = c.line;
    convert_special_character(buf.data(), c.from, c.to);
    // Comparing as std::string covers the full length, even past a NUL that was written.
    EXPECT_EQ(buf, c.want);
  }
}

}  // namespace
