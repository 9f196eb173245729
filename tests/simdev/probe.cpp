// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// Exercises one stand-in of the simulated device per run, as a deliverable would.
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <syslog.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (!strcmp(argv[1], "ioctl")) {
    int fd = open("/dev/fb0", O_RDWR);
    uint32_t command[2] = {7, 0};
    uint32_t type = 0;
    ioctl(fd, 0x4008445a, command);
    ioctl(fd, 0x80044460, &type);
    printf("type %u\n", type);
    close(fd);
    return 0;
  }
  if (!strcmp(argv[1], "syslog")) {
    syslog(LOG_INFO, "probe message\n");
    return 0;
  }
  if (!strcmp(argv[1], "broadcast")) return kill(-1, SIGQUIT) == 0 ? 0 : 1;
  if (!strcmp(argv[1], "script")) {
    if (fork() == 0) {
      char* args[] = {const_cast<char*>("/etc/hotplug/linkup.sh"), nullptr};
      execv(args[0], args);
      _exit(0);
    }
    return 0;
  }
  return 2;
}
