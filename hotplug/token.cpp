// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// Splits a line at spaces into tokenset; a token that does not fit whole into text
// ends the parse, keeping the tokens before it.
#include "token.h"

#include <string.h>

token_record tokenset;

static bool line_end(char c) { return c == '\0' || c == '\n'; }

int parse_process(const char* line) {
  memset(&tokenset, 0, sizeof tokenset);
  const char* p = line;
  char* out = tokenset.text;
  const char* const end = tokenset.text + sizeof tokenset.text;
  int k = 0;
  while (!line_end(*p) && k < 128) {
    while (*p == ' ') p++;
    if (line_end(*p)) break;
    size_t len = strcspn(p, " \n");
    if (len >= static_cast<size_t>(end - out)) break;  // no room for it and its NUL
    tokenset.tokens[k] = out;
    tokenset.first_char[k] = *p;
    k++;
    memcpy(out, p, len);
    out[len] = '\0';
    out += len + 1;
    p += len;
  }
  tokenset.token_count = k;
  return k;
}

// Stops at the line's own end (NUL, LF, CR); a replacement written on the way never
// ends the walk, since each byte is tested before it is changed.
void convert_special_character(char* line, char from, char to) {
  auto* p = reinterpret_cast<unsigned char*>(line);
  for (; *p != '\0' && *p != '\n' && *p != '\r'; p++)
    if (*p == static_cast<unsigned char>(from)) *p = static_cast<unsigned char>(to);
}

// Hooks kept for handlers to come; they do nothing yet.
void print_token(int, char* const*) {}
void process_token(int, char* const*) {}
