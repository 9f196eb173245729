// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// One-line tokenizer filling the program-wide record tokenset.
#pragma once

struct token_record {
  int token_count;
  char* tokens[128];     // into text; null past token_count
  char first_char[128];  // each token's first byte; zero past token_count
  char text[128];        // the tokens one after another, each closed by a NUL
};

extern token_record tokenset;

int parse_process(const char* line);
void convert_special_character(char* line, char from, char to);
void print_token(int count, char* const* list);
void process_token(int count, char* const* list);
