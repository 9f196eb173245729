// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The image check tools' opening of the files they read (open_input.cpp).
#pragma once

// open(PATH, O_RDONLY), except that a path that leads to a standard descriptor
// hold_standard_fds() filled fails with ENOENT, as with the descriptor closed; and
// with EMFILE, ENFILE or ENOMEM when that cannot be checked for lack of them.
int open_input(const char *path);
