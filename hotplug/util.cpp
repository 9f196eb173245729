// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// Table dispatch, and launchers that start a system program without waiting for it.
#include "util.h"

#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include "token.h"

// A leading part of a label selects its row, so "" selects the first row and a
// string longer than the label never does.
int call_subsystem(const char* name, const subsystem_entry* table) {
  size_t len = strlen(name);
  for (const subsystem_entry* row = table; row->label; row++)
    if (strncmp(name, row->label, len) == 0) return row->handler();
  return 1;
}

// execv takes char* const[] for historical reasons; it never writes through them.
static char* arg(const char* s) { return const_cast<char*>(s); }

// The child becomes the program or ends quietly; a failed fork goes unnoticed.
static void launch(char* const argv[]) {
  if (fork() == 0) {
    execv(argv[0], argv);
    _exit(0);
  }
}

int load_module(const char* module) {
  syslog(LOG_INFO, ".....load module..........");
  char* const argv[] = {arg("/sbin/modprobe"), arg(module), nullptr};
  launch(argv);
  return 0;
}

int mount_run(const char* device, const char* dir) {
  char* const argv[] = {arg("/bin/mount"), arg("-t"), arg("vfat"), arg("-o"), arg("codepage=949,iocharset=cp949"),
                        arg(device),       arg(dir),  nullptr};
  print_token(7, argv);
  launch(argv);
  return 0;
}

int umount_run(const char* target) {
  char* const argv[] = {arg("/bin/umount"), arg("-f"), arg(target), nullptr};
  launch(argv);
  return 0;
}
