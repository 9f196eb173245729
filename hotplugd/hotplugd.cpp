// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// hotplugd [-a AGENT] [-s SUBSYSTEM,...]: listens on the kernel's uevent socket and
// runs the hotplug agent for each event as the kernel's own helper would, for kernels
// built without that helper. Only the kernel is believed. Runs in the foreground, for
// init to start; logs to the system log; SIGTERM ends it.
#include <dirent.h>
#include <errno.h>
#include <linux/netlink.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "budget.h"
#include "stdfds.h"
#include "uevent.h"

// The build says where it installs the agent (HH_AGENT_DIR), the kernel's helper path.
static const char* agent = HH_AGENT;
static const char* only;  // -s: comma-separated subsystems, null for all
static volatile sig_atomic_t ending, children_ended;
static char message[UEVENT_MAX];
static char* agent_env[UEVENT_MAX_VARS + 3];

enum { REFUSED, MALFORMED, FORK_FAILED, LIMITED_KINDS };
static log_budget budget[LIMITED_KINDS];

// A complaint of KIND, within its budget.
__attribute__((format(printf, 3, 4))) static void limited(int kind, int priority, const char* format, ...) {
  unsigned long left_out;
  if (!budget_take(&budget[kind], time(nullptr), &left_out)) return;
  char line[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (left_out) syslog(priority, "%s (and %lu more not logged)", line, left_out);
  else syslog(priority, "%s", line);
}

static void on_signal(int sig) {
  if (sig == SIGTERM) ending = 1;
  else children_ended = 1;
}

// A name of the -s list, whole: "power" does not select "power_off".
static bool selected(const char* subsystem) {
  if (!only) return true;
  size_t n = strlen(subsystem);
  for (const char* p = only;; p++) {
    size_t word = strcspn(p, ",");
    if (word == n && strncmp(p, subsystem, n) == 0) return true;
    p += word;
    if (*p == '\0') return false;
  }
}

// The agent gets what the kernel's helper gets: one argument, the event's variables
// then HOME and PATH, no descriptor, no blocked or ignored signal, a session of its own,
// "/" and umask 022. Everything else the daemon holds is close-on-exec.
static void start_agent(const uevent& ev) {
  int n = 0;
  for (; n < ev.count; n++) agent_env[n] = const_cast<char*>(ev.vars[n]);
  agent_env[n++] = const_cast<char*>("HOME=/");
  agent_env[n++] = const_cast<char*>("PATH=/sbin:/bin:/usr/sbin:/usr/bin");
  agent_env[n] = nullptr;
  char* const argv[] = {const_cast<char*>(agent), const_cast<char*>(ev.subsystem), nullptr};
  pid_t pid = fork();
  if (pid < 0) limited(FORK_FAILED, LOG_ERR, "cannot start %s %s: fork: %m", agent, ev.subsystem);
  if (pid != 0) return;
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; sig++) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();
  if (chdir("/")) {}
  umask(022);
  close(0);
  close(1);
  close(2);
  execve(agent, argv, agent_env);
  syslog(LOG_ERR, "cannot run %s: %m", agent);
  _exit(127);
}

static bool seen_seqnum, overrun;
static unsigned long long last_seqnum;

// After the kernel said it dropped messages, the first break in SEQNUM shows which:
// what it had queued before it dropped any comes first, unbroken.
static void note_seqnum(const uevent& ev) {
  if (!ev.has_seqnum) return;
  if (overrun && seen_seqnum && ev.seqnum > last_seqnum + 1) {
    syslog(LOG_WARNING, "lost events: SEQNUM %llu to %llu", last_seqnum + 1, ev.seqnum - 1);
    overrun = false;
  }
  seen_seqnum = true;
  last_seqnum = ev.seqnum;
}

// One message: believed only when it comes from the kernel (port 0) with root's
// credentials; anything a process sends, to the group or to our port, has a port of
// its own.
static void receive(int fd) {
  sockaddr_nl from{};
  union {
    cmsghdr align;
    char space[CMSG_SPACE(sizeof(ucred))];
  } control;
  iovec iov{message, sizeof message};
  msghdr mh{};
  mh.msg_name = &from;
  mh.msg_namelen = sizeof from;
  mh.msg_iov = &iov;
  mh.msg_iovlen = 1;
  mh.msg_control = &control;
  mh.msg_controllen = sizeof control;
  // MSG_TRUNC: the length of a message longer than the buffer, not the part that fit.
  ssize_t len = recvmsg(fd, &mh, MSG_DONTWAIT | MSG_TRUNC);
  if (len < 0) {
    if (errno == ENOBUFS) {
      syslog(LOG_WARNING, "the kernel dropped events: receive buffer full");
      overrun = true;
    }
    return;
  }
  const ucred* cred = nullptr;
  for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) cred = reinterpret_cast<ucred*>(CMSG_DATA(c));
  if (mh.msg_namelen != sizeof from || from.nl_pid != 0 || !cred || cred->uid != 0) {
    limited(REFUSED, LOG_WARNING, "refused a message not from the kernel: port %u, uid %d, pid %d",
            static_cast<unsigned>(from.nl_pid), cred ? static_cast<int>(cred->uid) : -1,
            cred ? static_cast<int>(cred->pid) : -1);
    return;
  }
  if ((mh.msg_flags & MSG_TRUNC) && static_cast<size_t>(len) <= UEVENT_MAX) len = UEVENT_MAX + 1;
  uevent ev;
  uevent_verdict v = uevent_read(message, static_cast<size_t>(len), &ev);
  if (v == UEVENT_LIBUDEV) return;
  if (v != UEVENT_OK) {
    limited(MALFORMED, LOG_WARNING, "skipped a malformed message of %zd bytes: %s", len, uevent_problem(v));
    return;
  }
  note_seqnum(ev);
  if (selected(ev.subsystem)) start_agent(ev);
}

// What it was started with beyond 0, 1 and 2 (whatever init or a shell left open) it
// keeps, but hands on to no agent. (ioctl: the C library's fcntl for 64-bit offsets is
// newer than the device's.)
static void keep_inherited_fds() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) {
    for (long fd = 3, max = sysconf(_SC_OPEN_MAX); fd < max; fd++) ioctl(static_cast<int>(fd), FIOCLEX);
    return;
  }
  for (dirent* e; (e = readdir(d));) {
    int fd = atoi(e->d_name);
    if (fd > 2 && fd != dirfd(d)) ioctl(fd, FIOCLEX);
  }
  closedir(d);
}

static int usage() {
  fprintf(stderr, "usage: hotplugd [-a AGENT] [-s SUBSYSTEM,...]\n");
  return 2;
}

// Set-up failures are said on standard error too: whoever starts it by hand sees why.
static int fail(const char* what) {
  syslog(LOG_ERR, "%s: %m", what);
  fprintf(stderr, "hotplugd: %s: %s\n", what, strerror(errno));
  return 1;
}

int main(int argc, char** argv) {
  hold_standard_fds();
  for (int opt; (opt = getopt(argc, argv, "a:s:")) != -1;) {
    if (opt == 'a') agent = optarg;
    else if (opt == 's') only = optarg;
    else return usage();
  }
  if (optind != argc || !*agent || (only && !*only)) return usage();
  keep_inherited_fds();
  openlog("hotplugd", LOG_PID, LOG_DAEMON);

  // SIGTERM and SIGCHLD come only while waiting for a message: one that came between
  // a look at the flags and the wait would otherwise go unseen until the next event.
  sigset_t caught, waiting;
  sigemptyset(&waiting);
  sigemptyset(&caught);
  sigaddset(&caught, SIGTERM);
  sigaddset(&caught, SIGCHLD);
  sigprocmask(SIG_SETMASK, &caught, nullptr);
  struct sigaction sa{};
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_NOCLDSTOP;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGCHLD, &sa, nullptr);

  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) return fail("socket");
  // A boot's burst must fit while agents start: 1 MiB, past the system's limit as root.
  int want = 1 << 20, on = 1, got = 0;
  socklen_t size = sizeof got;
  bool forced = setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) == 0;
  if (!forced) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
  getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &got, &size);
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on)) return fail("SO_PASSCRED");
  sockaddr_nl addr{};
  addr.nl_family = AF_NETLINK;
  addr.nl_groups = 1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) return fail("bind");
  syslog(LOG_INFO, "listening: agent %s, subsystems %s, receive buffer %d bytes%s", agent, only ? only : "all", got,
         forced ? "" : " (not forced: within net.core.rmem_max)");

  while (!ending) {
    if (children_ended) {
      children_ended = 0;
      while (waitpid(-1, nullptr, WNOHANG) > 0) {}
    }
    pollfd p{fd, POLLIN, 0};
    if (ppoll(&p, 1, nullptr, &waiting) > 0 && !ending) receive(fd);
  }
  return 0;
}
