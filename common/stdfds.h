// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// Shared by the programs: called first thing in main.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

// The standard descriptors hold_standard_fds() had to fill, one bit each: one variable
// for the whole program, whichever of its files filled them or asks.
inline unsigned placeholder_fds;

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

enum {
  STDFDS_MAX_LINKS = 40,     // the links the kernel follows for one path (MAXSYMLINKS)
  STDFDS_PROC_MAGIC = 0x9fa0 // /proc's file system type (PROC_SUPER_MAGIC)
};

// Whether the open folder DIR is one of OWN, this process's own folders of descriptor
// links: by device and inode number, so that whatever led there (/dev/fd, a link, the
// working folder, a /proc that numbers processes in another PID namespace than the
// process's own) gives the same answer.
static inline bool own_fd_folder(int dir, const int own[2])
{
  struct stat at, folder;
  if (fstat(dir, &at) != 0)
    return false;
  for (int i = 0; i < 2; i++)
    if (own[i] >= 0 && fstat(own[i], &folder) == 0 && folder.st_dev == at.st_dev && folder.st_ino == at.st_ino)
      return true;
  return false;
}

// Whether the open folder DIR lies on a /proc. Its links are the kernel's own: one in a
// descriptor folder leads to the open file itself, not to its name (which may be gone,
// or never was, as a pipe's), so only the kernel can follow them.
static inline bool on_proc(int dir)
{
  struct statfs fs;
  return fstatfs(dir, &fs) == 0 && fs.f_type == STDFDS_PROC_MAGIC;
}

// Whether opening PATH leads to a placeholder: a part 0, 1 or 2, for a placeholder's
// number, looked up in one of the folders OWN. PATH is walked as the kernel walks it,
// a part at a time from an open folder, and a link's body from the link's own folder
// (or from ROOT), with what followed the link kept apart for after it: no string is
// joined, so none can grow past what a buffer or the C library takes while the
// kernel's walk goes on. Where this walk cannot go on, neither can the kernel's, and
// the open fails by itself. (Constant flags, for the fortified openat.)
static inline bool leads_to_placeholder(const char *path, const int own[2], int root)
{
  // The bodies of the links being walked, one within another (as deep as the kernel
  // follows links): a fixed area, of which a walk touches only what it reads.
  static char bodies[STDFDS_MAX_LINKS][PATH_MAX];
  const char *rest[STDFDS_MAX_LINKS + 1] = {path}; // what is left of the path and of each body
  int depth = 0, links = 0;
  bool found = false;
  int dir = path[0] == '/' ? dup(root) : open(".", O_PATH | O_DIRECTORY);
  while (dir >= 0) {
    const char *part = rest[depth] + strspn(rest[depth], "/");
    if (*part == '\0') {
      if (depth == 0)
        break;
      depth--;
      continue;
    }
    size_t len = strcspn(part, "/");
    if (len > NAME_MAX)
      break;
    char name[NAME_MAX + 1];
    memcpy(name, part, len);
    name[len] = '\0';
    rest[depth] = part + len;
    bool last = true;
    for (int i = 0; i <= depth; i++)
      last = last && *rest[i] == '\0';
    if (len == 1 && name[0] >= '0' && name[0] <= '2' && (placeholder_fds & (1u << (name[0] - '0'))) &&
        own_fd_folder(dir, own)) {
      found = true;
      break;
    }
    // A folder is entered. A link in /proc is followed by the kernel in one step, and
    // ends the walk when nothing follows it: no name is looked up in what it leads to.
    int next = -1;
    if (!last && (next = openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW)) < 0 && errno != ENOTDIR &&
        errno != ELOOP)
      break;
    if (next < 0 && on_proc(dir)) {
      if (last || links == STDFDS_MAX_LINKS)
        break;
      links++;
      if ((next = openat(dir, name, O_PATH | O_DIRECTORY)) < 0)
        break;
    }
    if (next >= 0) {
      close(dir);
      dir = next;
      continue;
    }
    // Any other link: its body is walked in its place. A link that ends its own
    // string leaves nothing of it to come back to, and its body takes that place.
    int level = *rest[depth] == '\0' && depth > 0 ? depth : depth + 1;
    if (links == STDFDS_MAX_LINKS)
      break;
    ssize_t n = readlinkat(dir, name, bodies[level - 1], PATH_MAX);
    if (n <= 0 || n >= PATH_MAX)
      break;
    links++;
    bodies[level - 1][n] = '\0';
    rest[depth = level] = bodies[level - 1];
    if (bodies[level - 1][0] == '/') {
      close(dir);
      dir = dup(root);
    }
  }
  if (dir >= 0)
    close(dir);
  return found;
}

// open(PATH, O_RDONLY) for a file to read, except that a path that leads to a
// placeholder through the kernel's descriptor links (/dev/stdin, /dev/fd/0,
// /proc/self/fd/0, ...) fails with ENOENT, as it would with the descriptor really
// closed: opened afresh through such a link the placeholder reads as an empty
// /dev/null, and a caller's closed input would pass for an empty file. The process's
// descriptor folders (the thread's where the kernel has /proc/thread-self) are opened
// for the walk and held while it lasts, so that /proc keeps their inodes, and the
// numbers compared, the same. So is its root, as the kernel knows it: qemu-user shows
// its folder of the device's libraries to a program as "/", but not to the links the
// kernel follows. Without a /proc there are no links to a descriptor.
static inline int open_input(const char *path)
{
  if (placeholder_fds != 0 && strnlen(path, PATH_MAX) < PATH_MAX) {
    int own[2] = {open("/proc/self/fd", O_PATH | O_DIRECTORY), open("/proc/thread-self/fd", O_PATH | O_DIRECTORY)};
    int root = open("/proc/self/root", O_PATH | O_DIRECTORY);
    bool refused = own[0] >= 0 && root >= 0 && leads_to_placeholder(path, own, root);
    for (int fd : own)
      if (fd >= 0)
        close(fd);
    if (root >= 0)
      close(root);
    if (refused) {
      errno = ENOENT;
      return -1;
    }
  }
  return open(path, O_RDONLY);
}
