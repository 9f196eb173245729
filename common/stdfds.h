// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// Shared by the programs: called first thing in main.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The standard descriptors hold_standard_fds() had to fill, one bit each.
static unsigned placeholder_fds;

// Makes sure descriptors 0, 1 and 2 are open, so that no file, device node or socket
// the program opens takes one of their numbers and receives what is meant for them
// (or is handed on as such to the programs it starts): the kernel, or a script doing
// "2>&-", may start a program without them. A missing one is opened on /dev/null in
// the direction it is not used in, so it only holds the number: what the caller
// closed still takes no input or output, and a write to it fails as before. An open
// takes the lowest free number, which is the missing one. (dup, not fcntl: the C
// library's fcntl for 64-bit offsets is newer than the device's; constant flags, or
// the fortified open checks them in a call the device's library lacks.)
static inline void hold_standard_fds()
{
  for (int fd = 0; fd < 3; fd++) {
    int copy = dup(fd);
    if (copy >= 0) {
      close(copy);
      continue;
    }
    if (errno != EBADF)
      continue;
    if ((fd == 0 ? open("/dev/null", O_WRONLY) : open("/dev/null", O_RDONLY)) == fd)
      placeholder_fds |= 1u << fd;
  }
}

// Whether DIR (a resolved path) is this process's own folder of descriptor links.
static inline bool own_fd_folder(const char *dir)
{
  char own[64];
  snprintf(own, sizeof own, "/proc/%d/fd", static_cast<int>(getpid()));
  if (strcmp(dir, own) == 0)
    return true;
  snprintf(own, sizeof own, "/proc/%d/task/%d/fd", static_cast<int>(getpid()), static_cast<int>(getpid()));
  return strcmp(dir, own) == 0;
}

// open(PATH, O_RDONLY) for a file to read, except that a path that leads to a
// placeholder through the kernel's descriptor links (/dev/stdin, /dev/fd/0,
// /proc/self/fd/0, ...) fails with ENOENT, as it would with the descriptor really
// closed: opened afresh through such a link the placeholder reads as an empty /dev/null,
// and a caller's closed input would pass for an empty file. The links are followed one
// at a time, each one's folder resolved, until a path's last part is no link.
static inline int open_input(const char *path)
{
  char at[PATH_MAX], dir[PATH_MAX], real[PATH_MAX], link[PATH_MAX];
  if (placeholder_fds != 0 && strlen(path) < sizeof at) {
    strcpy(at, path);
    for (int hop = 0; hop < 40; hop++) {
      const char *slash = strrchr(at, '/');
      const char *base = slash ? slash + 1 : at;
      if (!slash)
        strcpy(dir, ".");
      else if (slash == at)
        strcpy(dir, "/");
      else
        snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - at), at);
      if (!realpath(dir, real))
        break;
      if (base[0] >= '0' && base[0] <= '2' && base[1] == '\0' && (placeholder_fds & (1u << (base[0] - '0'))) &&
          own_fd_folder(real)) {
        errno = ENOENT;
        return -1;
      }
      ssize_t n = readlink(at, link, sizeof link - 1);
      if (n < 0)
        break;
      link[n] = '\0';
      if (link[0] == '/')
        strcpy(at, link);
      else if (snprintf(at, sizeof at, "%s/%s", real, link) >= static_cast<int>(sizeof at))
        break;
    }
  }
  return open(path, O_RDONLY);
}
