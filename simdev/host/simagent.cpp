// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The simulated device's stand-in for the hotplug agent where a listener starts it
// (hotplugd -a): a program of the build machine, so that it runs natively whatever
// starts it, under the emulator or not. It lists its descriptors before it opens
// anything, and journals how it was started in one write, two records:
//   agent PID parent=PPID argv=[ARG0 ARG1 ...] env=[NAME=VALUE ...] fds=none|N:TARGET,...
//         blocked=none|N,... ignored=none|N,... caught=none|N,... session=own|other
//         cwd=DIR umask=NNNN
//   state PID nice=N policy=N oom_score_adj=N cpus=init's|other limits=init's|R,...
// the environment in its order, signals by number, blanks and control bytes as \xHH;
// its CPUs and resource limits against process 1's (those that differ, by number).
// With SIMAGENT=hang among its variables it then stays until a signal ends it (a hung
// agent); otherwise it ends with status 0.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static char line[65536];
static size_t at;

static void put(const char* s) {
  for (; *s && at < sizeof line - 8; s++) {
    unsigned char c = *s;
    if (c <= ' ' || c == '\\' || c >= 0x7f) at += snprintf(line + at, sizeof line - at, "\\x%02x", c);
    else line[at++] = c;
  }
}

static void raw(const char* s) {
  at += snprintf(line + at, sizeof line - at, "%s", s);
  if (at > sizeof line - 8) at = sizeof line - 8;
}

static void putf(const char* format, long a, long b = 0) {
  at += snprintf(line + at, sizeof line - at, format, a, b);
  if (at > sizeof line - 8) at = sizeof line - 8;
}

// " NAME=none" or " NAME=N,N,..." for the signals whose test holds.
template <typename Test>
static void signals(const char* name, Test holds) {
  at += snprintf(line + at, sizeof line - at, " %s=", name);
  bool any = false;
  for (int sig = 1; sig < NSIG; sig++) {
    if (!holds(sig)) continue;
    putf(any ? ",%ld" : "%ld", sig);
    any = true;
  }
  if (!any) raw("none");
}

int main(int argc, char** argv) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  putf("%ld.%09ld agent ", now.tv_sec, now.tv_nsec);
  putf("%ld parent=%ld argv=[", getpid(), getppid());
  for (int i = 0; i < argc; i++) {
    if (i) raw(" ");
    put(argv[i]);
  }
  raw("] env=[");
  bool hang = false;
  for (char** e = environ; *e; e++) {
    if (e != environ) raw(" ");
    put(*e);
    if (strcmp(*e, "SIMAGENT=hang") == 0) hang = true;
  }
  raw("] fds=");
  bool any = false;
  for (int fd = 0; fd < 1024; fd++) {
    if (fcntl(fd, F_GETFD) < 0) continue;
    char link[64], to[PATH_MAX] = "?";
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, to, sizeof to - 1);
    to[n > 0 ? n : 1] = '\0';
    putf(any ? ",%ld:" : "%ld:", fd);
    put(to);
    any = true;
  }
  if (!any) raw("none");
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  signals("blocked", [&](int sig) { return sigismember(&mask, sig) == 1; });
  signals("ignored", [](int sig) {
    struct sigaction sa;
    return sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN;
  });
  signals("caught", [](int sig) {
    struct sigaction sa;
    return sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler != SIG_IGN && sa.sa_handler != SIG_DFL;
  });
  raw(getsid(0) == getpid() ? " session=own cwd=" : " session=other cwd=");
  char cwd[PATH_MAX];
  put(getcwd(cwd, sizeof cwd) ? cwd : "?");
  mode_t mask_bits = umask(0);
  putf(" umask=%04lo\n", static_cast<long>(mask_bits));
  putf("%ld.%09ld state ", now.tv_sec, now.tv_nsec);
  errno = 0;
  long nice = getpriority(PRIO_PROCESS, 0);
  putf("%ld nice=%ld", getpid(), errno ? -99 : nice);
  putf(" policy=%ld", sched_getscheduler(0));
  char oom[16] = "?";
  int fd = open("/proc/self/oom_score_adj", O_RDONLY);
  ssize_t n = fd < 0 ? -1 : read(fd, oom, sizeof oom - 1);
  if (fd >= 0) close(fd);
  oom[n > 0 ? n : 1] = '\0';
  oom[strcspn(oom, "\n")] = '\0';
  raw(" oom_score_adj=");
  put(oom);
  cpu_set_t own, init;
  bool same = sched_getaffinity(0, sizeof own, &own) == 0 && sched_getaffinity(1, sizeof init, &init) == 0 &&
              CPU_EQUAL(&own, &init);
  raw(same ? " cpus=init's limits=" : " cpus=other limits=");
  any = false;
  for (int r = 0; r < RLIM_NLIMITS; r++) {
    rlimit a, b;
    if (prlimit(0, static_cast<__rlimit_resource>(r), nullptr, &a) == 0 &&
        prlimit(1, static_cast<__rlimit_resource>(r), nullptr, &b) == 0 && a.rlim_cur == b.rlim_cur &&
        a.rlim_max == b.rlim_max)
      continue;
    putf(any ? ",%ld" : "%ld", r);
    any = true;
  }
  if (!any) raw("init's");
  raw("\n");
  int journal = open("/sim/journal", O_WRONLY | O_APPEND);
  if (journal < 0 || write(journal, line, at) != static_cast<ssize_t>(at)) return 1;
  close(journal);
  while (hang) pause();
  return 0;
}
