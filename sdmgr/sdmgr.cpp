// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// sdmgr: mounts the SD card's first partition at /mnt/sd, or unmounts it.
//   sdmgr mount | sdmgr umount   (the last command word decides; others are ignored)
// Traces to syslog at LOG_INFO; always exits 0, the scripts that run it look at nothing.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <array>

#include "stdfds.h"

enum { CMD_MOUNT = 0, CMD_UMOUNT = 1, CMD_NONE = 2 };

static const char mount_point[] = "/mnt/sd";
static const char mount_table[] = "/proc/mounts";

struct Card {
  const char* node;
  const char* command;
};

// Where the first partition shows up, newest kernel naming first.
static constexpr std::array<Card, 3> cards{{
    {"/dev/mmcblk0p1", "mount -t vfat -o iocharset=utf8,noatime,async /dev/mmcblk0p1 /mnt/sd"},
    {"/dev/mmcsd/disc0/part1", "mount -t vfat -o iocharset=utf8,noatime,async /dev/mmcsd/disc0/part1 /mnt/sd"},
    {"/dev/discs/disc0/part1", "mount -t vfat -o iocharset=utf8,noatime,async /dev/discs/disc0/part1 /mnt/sd"},
}};

struct Prefix {
  const char* text;
  size_t len;
};

// A mount-table line starting with one of these is the card, wherever it is mounted.
static constexpr std::array<Prefix, 3> prefixes{{
    {"/dev/mmcsd/", 11},
    {"/dev/discs/", 11},
    {"/dev/mmcblk0p1", 14},
}};

// The shell's status is not looked at: the mount table says what happened.
static void shell(const char* command) {
  if (system(command)) {}
}

// 1 when the card has to be mounted (not in the table, or no table), 0 when it is.
static int CheckMount(int dev) {
  int result = 1;
  syslog(LOG_INFO, "CheckMount(dev=%d)", dev);

  FILE* f = fopen(mount_table, "r");
  if (!f) {
    shell("mount /proc");
    f = fopen(mount_table, "r");
    if (!f) return 1;
  }

  char line[100];
  // A line longer than one read goes on in the next; only a line's start names a device.
  bool at_start = true;
  while (fgets(line, sizeof line, f)) {
    if (at_start) {
      for (const Prefix& p : prefixes)
        if (!strncmp(line, p.text, p.len)) {
          result = 0;
          break;
        }
      if (!result) break;
    }
    size_t n = strlen(line);
    at_start = n && line[n - 1] == '\n';
  }
  fclose(f);
  return result;
}

static void Mount(int dev) {
  syslog(LOG_INFO, "Mount(dev=%d)", dev);
  int need = CheckMount(dev);
  syslog(LOG_INFO, "mount=%d", need);
  if (!need) return;

  // Not fatal: the mount commands name everything by absolute path.
  if (chdir("/usr/velmo")) {}
  puts("Mount device...");
  // Before the shell's own output, when both go to one pipe.
  fflush(stdout);

  struct stat st;
  for (const Card& c : cards)
    if (!lstat(c.node, &st)) {  // a dangling link is still the card's name
      shell(c.command);
      return;
    }
}

int main(int argc, char** argv) {
  hold_standard_fds();
  syslog(LOG_INFO, "main()");

  int cmd = CMD_NONE;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "mount")) cmd = CMD_MOUNT;
    else if (!strcmp(argv[i], "umount")) cmd = CMD_UMOUNT;
  }
  syslog(LOG_INFO, "main() cmd=%d", cmd);

  if (cmd == CMD_MOUNT) {
    struct stat st;
    int r = lstat(mount_point, &st);
    int missing = r && errno == ENOENT;
    syslog(LOG_INFO, "main() cmd=CMD_MOUNT");
    if (r || !S_ISDIR(st.st_mode)) {
      syslog(LOG_INFO, "main() Go to mkdir()!!!");
      // Only a missing one is made: a file or link there is someone else's to sort out.
      // 0755 whatever umask the caller left us, or the card is unreadable to others.
      if (missing) {
        mode_t mask = umask(0);
        mkdir(mount_point, 0755);
        umask(mask);
      }
    }
    Mount(0);
  } else if (cmd == CMD_UMOUNT) {
    sync();
    shell("umount /mnt/sd");
  }
  return 0;
}
