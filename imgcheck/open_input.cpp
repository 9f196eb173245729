// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// open_input() for blockdiff and tallyfile: a standard descriptor that the caller
// closed and hold_standard_fds() filled is no input. Opened afresh through the
// kernel's descriptor links (/dev/stdin, /dev/fd/0, /proc/self/fd/0, ...) the
// placeholder reads as an empty /dev/null, and a closed input would pass for an empty
// file: such a path fails as it would with the descriptor really closed.
#include "open_input.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "stdfds.h"

enum {
  MAX_LINKS = 40,      // the links the kernel follows for one path (MAXSYMLINKS)
  PROC_MAGIC = 0x9fa0  // a proc file system's type (PROC_SUPER_MAGIC), in any instance
};

// Held while a path is checked: a pipe of this process's own, which no other process
// holds, and the process's root.
static int probe = -1, root = -1;
static struct stat probe_is;

// Whether a failed call says that the check itself could not be made: then the tool
// fails rather than open the path unchecked.
static bool short_of(int err) { return err == EMFILE || err == ENFILE || err == ENOMEM; }

// Whether the open folder DIR lies on a proc file system. Its links are the kernel's
// own: one in a descriptor folder leads to the open file itself, not to its name
// (which may be gone, or never was, as a pipe's), so only the kernel can follow them.
static bool on_proc(int dir) {
  struct statfs fs;
  return fstatfs(dir, &fs) == 0 && fs.f_type == PROC_MAGIC;
}

// Whether the open folder DIR is a descriptor folder of this process, whichever proc
// instance, PID namespace or thread's folder led there: its entry for the probe's
// number leads to the probe. What the entry names is compared, not the folder's own
// numbers, which differ from one proc instance to another. -1 when it cannot be told.
static int own_fd_folder(int dir) {
  char name[16];
  snprintf(name, sizeof name, "%d", probe);
  struct stat at;
  if (!on_proc(dir)) return 0;
  if (fstatat(dir, name, &at, 0) != 0) return short_of(errno) ? -1 : 0;
  return at.st_dev == probe_is.st_dev && at.st_ino == probe_is.st_ino;
}

// Whether opening PATH leads to a placeholder: a part 0, 1 or 2, for a placeholder's
// number, looked up in a descriptor folder of this process; -1 when an open the walk
// needs fails for lack of descriptors or memory (errno). PATH is walked as the kernel
// walks it, a part at a time from an open folder, and a link's body from the link's
// own folder (or from the root), with what followed the link kept apart for after it:
// no string is joined, so none can grow past what a buffer or the C library takes
// while the kernel's walk goes on. Where this walk cannot go on otherwise, neither can
// the kernel's, and the open fails by itself. (Constant flags, for the fortified openat.)
static int leads_to_placeholder(const char *path) {
  // The bodies of the links being walked, one within another (as deep as the kernel
  // follows links): a fixed area, of which a walk touches only what it reads.
  static char bodies[MAX_LINKS][PATH_MAX];
  const char *rest[MAX_LINKS + 1] = {path};  // what is left of the path and of each body
  int depth = 0, links = 0, found = 0;
  int dir = path[0] == '/' ? dup(root) : open(".", O_PATH | O_DIRECTORY);
  if (dir < 0 && short_of(errno)) found = -1;
  while (dir >= 0) {
    const char *part = rest[depth] + strspn(rest[depth], "/");
    if (*part == '\0') {
      if (depth == 0) break;
      depth--;
      continue;
    }
    size_t len = strcspn(part, "/");
    if (len > NAME_MAX) break;
    char name[NAME_MAX + 1];
    memcpy(name, part, len);
    name[len] = '\0';
    rest[depth] = part + len;
    bool last = true;
    for (int i = 0; i <= depth; i++) last = last && *rest[i] == '\0';
    if (len == 1 && name[0] >= '0' && name[0] <= '2' && (placeholder_fds & (1u << (name[0] - '0'))) &&
        (found = own_fd_folder(dir)) != 0)
      break;
    // A folder is entered. A link in proc is followed by the kernel in one step, and
    // ends the walk when nothing follows it: no name is looked up in what it leads to.
    int next = -1;
    if (!last && (next = openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW)) < 0 && errno != ENOTDIR &&
        errno != ELOOP) {
      found = short_of(errno) ? -1 : 0;
      break;
    }
    if (next < 0 && on_proc(dir)) {
      if (last || links == MAX_LINKS) break;
      links++;
      if ((next = openat(dir, name, O_PATH | O_DIRECTORY)) < 0) {
        found = short_of(errno) ? -1 : 0;
        break;
      }
    }
    if (next >= 0) {
      close(dir);
      dir = next;
      continue;
    }
    // Any other link: its body is walked in its place. A link that ends its own
    // string leaves nothing of it to come back to, and its body takes that place.
    int level = *rest[depth] == '\0' && depth > 0 ? depth : depth + 1;
    if (links == MAX_LINKS) break;
    ssize_t n = readlinkat(dir, name, bodies[level - 1], PATH_MAX);
    if (n <= 0 || n >= PATH_MAX) {
      found = n < 0 && short_of(errno) ? -1 : 0;
      break;
    }
    links++;
    bodies[level - 1][n] = '\0';
    rest[depth = level] = bodies[level - 1];
    if (bodies[level - 1][0] == '/') {
      close(dir);
      if ((dir = dup(root)) < 0 && short_of(errno)) found = -1;
    }
  }
  int err = errno;
  if (dir >= 0) close(dir);
  errno = err;
  return found;
}

// The probe is the read end of a pipe, the other end closed at once: one descriptor.
// The root is the process's as the kernel knows it: qemu-user shows its folder of the
// device's libraries to a program as "/", but not to the links the kernel follows;
// without /proc at /proc (there may be one elsewhere), "/" is the kernel's too.
int open_input(const char *path) {
  if (placeholder_fds != 0 && strnlen(path, PATH_MAX) < PATH_MAX) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    close(ends[1]);
    probe = ends[0];
    int found = fstat(probe, &probe_is) == 0 ? 0 : -1;
    if (found == 0 && (root = open("/proc/self/root", O_PATH | O_DIRECTORY)) < 0 && !short_of(errno))
      root = open("/", O_PATH | O_DIRECTORY);
    if (found == 0) found = root < 0 ? -1 : leads_to_placeholder(path);
    int err = errno;
    close(probe);
    if (root >= 0) close(root);
    probe = root = -1;
    if (found != 0) {
      errno = found < 0 ? err : ENOENT;
      return -1;
    }
  }
  return open(path, O_RDONLY);
}
