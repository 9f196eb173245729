// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// simns COMMAND [ARG...]: the simulated device's process 1, started by bubblewrap
// (--as-pid-1) once it has laid out the sandbox's mounts. It moves into a copy of that
// mount namespace made by a user namespace of its own: the kernel locks what it copies
// for a namespace so made, so a bind that is read-only stays so and stays there, for
// every process inside, root with all its capabilities included (mount -o
// remount,bind,rw is refused, as is umount). The processes keep the machine's user
// namespace: the uevent socket, the power key's broadcast and the mount stand-in work as
// before. COMMAND runs as process 2, in the copy too; we reap every orphan and end with
// COMMAND's status (128 + N for a signal N), as bubblewrap's own process 1 does.
// A program of the build machine, run inside the sandbox.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

static int fail(const char* what) {
  fprintf(stderr, "simns: %s: %s\n", what, strerror(errno));
  return 125;
}

// A plain /proc of the sandbox's PID namespace at /sim/proc. It must be made before
// the copy: in a namespace owned by another user namespace the kernel mounts a proc
// only where one shows in whole, and bubblewrap's own (/proc) has parts covered.
static bool mount_proc() { return mount("proc", "/sim/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0; }

// A child makes a user namespace and, in it, the copy of our mounts; we join the copy
// (root may: it owns the child's user namespace) and let the child go.
static bool enter_locked_copy() {
  int ready[2], hold[2];
  if (pipe(ready) != 0 || pipe(hold) != 0) return false;
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(ready[0]);
    close(hold[1]);
    char c = unshare(CLONE_NEWUSER) == 0 && unshare(CLONE_NEWNS) == 0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    while (read(hold[0], &c, 1) < 0 && errno == EINTR) {}
    _exit(0);
  }
  close(ready[1]);
  close(hold[0]);
  char c = 'n';
  bool ok = read(ready[0], &c, 1) == 1 && c == 'y';
  if (ok) {
    char path[64];
    snprintf(path, sizeof path, "/sim/proc/%d/ns/mnt", child);
    int ns = open(path, O_RDONLY | O_CLOEXEC);
    ok = ns >= 0 && setns(ns, CLONE_NEWNS) == 0;
    if (ns >= 0) close(ns);
  }
  int saved = errno;
  close(hold[1]);
  close(ready[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
  errno = saved;
  return ok && chdir("/") == 0;
}

// Process 2 joins our mounts once we have moved and runs COMMAND: the sandbox's first
// process is process 2, whose parent is 1.
static void run_command(int go, char** argv) {
  char c;
  if (read(go, &c, 1) != 1) _exit(125);
  close(go);
  int ns = open("/sim/proc/1/ns/mnt", O_RDONLY | O_CLOEXEC);
  if (ns < 0 || setns(ns, CLONE_NEWNS) != 0 || chdir("/") != 0) _exit(fail("join the mounts"));
  close(ns);
  execvp(argv[1], argv + 1);
  fprintf(stderr, "simns: %s: %s\n", argv[1], strerror(errno));
  _exit(127);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: simns COMMAND [ARG...]\n");
    return 2;
  }
  if (getpid() != 1) {
    fprintf(stderr, "simns: not process 1 of a PID namespace\n");
    return 125;
  }
  if (!mount_proc()) return fail("mount /sim/proc");
  int go[2];
  if (pipe(go) != 0) return fail("pipe");
  pid_t command = fork();
  if (command < 0) return fail("fork");
  if (command == 0) {
    close(go[1]);
    run_command(go[0], argv);
  }
  close(go[0]);
  // Nothing runs before we have moved: a process left in the first namespace would
  // show it to the others.
  if (!enter_locked_copy()) return fail("a locked copy of the mounts");
  if (write(go[1], "g", 1) != 1) return fail("start");
  close(go[1]);
  for (;;) {
    int status;
    pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0 && errno == EINTR) continue;
    if (pid < 0) return fail("wait");
    if (pid != command) continue;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }
}
