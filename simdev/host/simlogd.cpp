// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The simulated device's system log: receives the datagrams that syslog(3) sends to
// /dev/log and appends each to the journal byte for byte (priority included), with
// the time the kernel queued it, so that the journal can be put in time order.
// Usage: simlogd SOCKET JOURNAL. Writes "ready" on standard output once the socket
// takes messages, so that whoever started it in the background knows when; ends on
// SIGTERM after taking what is queued. A SOCKET path longer than an address holds is
// bound by its name in its folder; one whose name alone is too long is refused.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t stopping;

// A datagram socket queues as many messages as net.unix.max_dgram_qlen of the network
// namespace it was made in (10 by default): a daemon that logs a dozen lines at once,
// while we wait for a processor, would lose one to its non-blocking writer. So the
// socket is made in a namespace of our own whose queue holds a burst; bound to a path,
// it is reached from every namespace. The sender's own buffer (about 270 lines) still
// bounds it. Without the privilege to (not root), the machine's queue stays.
static void room_for_bursts() {
  if (unshare(CLONE_NEWNET) != 0) {
    perror("simlogd: a queue of the machine's length (no network namespace of its own)");
    return;
  }
  int f = open("/proc/sys/net/unix/max_dgram_qlen", O_WRONLY);
  if (f < 0 || write(f, "4096", 4) != 4) perror("simlogd: net.unix.max_dgram_qlen");
  if (f >= 0) close(f);
}

static void on_term(int) { stopping = 1; }

// One journal line: control bytes and backslashes escaped, so that a message's own
// line feed stays visible and the record stays on one line.
static void record(int journal, const char* msg, size_t len, const timespec& ts) {
  char line[4 * 2048 + 64];
  size_t n = snprintf(line, sizeof line, "%lld.%09ld log ", static_cast<long long>(ts.tv_sec), ts.tv_nsec);
  for (size_t i = 0; i < len; i++) {
    unsigned char c = msg[i];
    if (c == '\\') n += snprintf(line + n, sizeof line - n, "\\\\");
    else if (c == '\n') n += snprintf(line + n, sizeof line - n, "\\n");
    else if (c < 0x20 || c >= 0x7f) n += snprintf(line + n, sizeof line - n, "\\x%02x", c);
    else line[n++] = c;
  }
  line[n++] = '\n';
  if (write(journal, line, n) < 0) perror("simlogd: journal");
}

// The address to bind PATH by: PATH itself where it fits the 108 bytes of an address,
// else its name in its folder held open (a state folder may lie deep); false when even
// the name does not fit.
static bool socket_address(const char* path, sockaddr_un& addr) {
  size_t room = sizeof addr.sun_path;
  if (strlen(path) < room) {
    memcpy(addr.sun_path, path, strlen(path) + 1);
    return true;
  }
  const char* slash = strrchr(path, '/');
  if (!slash) return false;
  char folder[4096];
  size_t len = slash == path ? 1 : slash - path;
  if (len >= sizeof folder) return false;
  memcpy(folder, path, len);
  folder[len] = 0;
  int fd = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int n = snprintf(addr.sun_path, room, "/proc/self/fd/%d/%s", fd, slash + 1);
  return n > 0 && static_cast<size_t>(n) < room;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: simlogd SOCKET JOURNAL\n");
    return 2;
  }
  int journal = open(argv[2], O_WRONLY | O_APPEND | O_CREAT, 0644);
  room_for_bursts();
  int s = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (!socket_address(argv[1], addr)) {
    fprintf(stderr, "simlogd: socket path too long to bind (at most %zu bytes a name): %s\n",
            sizeof addr.sun_path - 1 - strlen("/proc/self/fd/NNNNNNNNNN/"), argv[1]);
    return 1;
  }
  int on = 1;
  setsockopt(s, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  unlink(argv[1]);
  if (journal < 0 || s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
    perror("simlogd");
    return 1;
  }
  chmod(argv[1], 0666);
  // SIGTERM stays blocked but while ppoll waits: one that came between a look at
  // "stopping" and a blocking receive would leave us waiting for ever.
  sigset_t term, waiting;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigaddset(&term, SIGINT);
  sigprocmask(SIG_BLOCK, &term, &waiting);
  struct sigaction sa = {};
  sa.sa_handler = on_term;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Messages sent from now on are queued for us: say so.
  if (write(1, "ready\n", 6) != 6) perror("simlogd: ready");
  char msg[2048];
  char control[256];
  for (;;) {
    if (!stopping) {
      pollfd p{s, POLLIN, 0};
      if (ppoll(&p, 1, nullptr, &waiting) < 0) continue;  // EINTR: stopping, drain below
    }
    iovec iov{msg, sizeof msg};
    msghdr mh{};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = control;
    mh.msg_controllen = sizeof control;
    ssize_t n = recvmsg(s, &mh, MSG_DONTWAIT);
    if (n < 0) {
      if (stopping) break;  // all that was queued is taken
      continue;
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) memcpy(&ts, CMSG_DATA(c), sizeof ts);
    record(journal, msg, n, ts);
  }
  unlink(argv[1]);
  return 0;
}
