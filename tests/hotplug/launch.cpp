// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// hotplug_launch modprobe MODULE | mount DEVICE DIR | umount TARGET: calls one launcher of
// the agent, as a handler would, and prints what it returned.
#include <stdio.h>
#include <string.h>

#include "util.h"

int main(int argc, char** argv) {
  int r;
  if (argc == 3 && strcmp(argv[1], "modprobe") == 0) r = load_module(argv[2]);
  else if (argc == 4 && strcmp(argv[1], "mount") == 0) r = mount_run(argv[2], argv[3]);
  else if (argc == 3 && strcmp(argv[1], "umount") == 0) r = umount_run(argv[2]);
  else {
    fprintf(stderr, "usage: hotplug_launch modprobe MODULE | mount DEVICE DIR | umount TARGET\n");
    return 2;
  }
  printf("%d\n", r);
  return 0;
}
