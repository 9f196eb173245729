// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The dispatcher's table form and the launchers that start system programs.
#pragma once

struct subsystem_entry {
  const char* label;  // null closes the table
  int (*handler)();
};

int call_subsystem(const char* name, const subsystem_entry* table);

int load_module(const char* module);
int mount_run(const char* device, const char* dir);
int umount_run(const char* target);
