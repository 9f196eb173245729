// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// simuevent: messages on the kernel's uevent netlink socket, in this network namespace.
//
//   simuevent kernel [-n COUNT] MESSAGE   the kernel broadcasts MESSAGE to the group, from
//                                         port 0, with "SEQNUM=N" added (a process with
//                                         CAP_SYS_ADMIN over the namespace may ask it to)
//   simuevent group [-n COUNT] MESSAGE    MESSAGE sent to the group by this process
//   simuevent port [-n COUNT] PORT MESSAGE
//                                         MESSAGE sent by this process to the socket PORT
//   simuevent listeners                   the ports bound to the group, with the bytes
//                                         queued for each and the messages the kernel
//                                         dropped for it: "PORT QUEUED DROPS"
//   simuevent seqnums                     a listener of its own on the group, with room
//                                         for every message: says "ready PORT" once bound,
//                                         then the SEQNUM of each message it hears, one a
//                                         line, until SIGTERM (status 1 if the kernel
//                                         dropped any for it)
//
// MESSAGE takes C's escapes: \0 (or \OOO) for a NUL, \xHH, \\. Says "sent N from port P"
// once the kernel has taken them (for "kernel", once it has answered each), or the error,
// with status 1. "-t SECONDS" in place of "-n COUNT" sends for that long: a stream, which
// SIGTERM ends too. "-w PORT" (first) paces the sender by the witness "seqnums" bound to
// PORT: it sends no more while a quarter of the witness's room is queued there, so that a
// stream never outruns a witness that reads slower than the kernel takes messages (two
// senders on a loaded machine do). A program of the build machine: cases start it
// hundreds of times.
#include <errno.h>
#include <linux/netlink.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static char body[1 << 16];
static size_t body_len;

static int usage() {
  fprintf(stderr,
          "usage: simuevent kernel|group [-w PORT] [-n COUNT|-t SECONDS] MESSAGE\n"
          "       simuevent port [-w PORT] [-n COUNT|-t SECONDS] PORT MESSAGE\n"
          "       simuevent listeners|seqnums\n");
  return 2;
}

static int digit(char c, int base) {
  int v = c >= '0' && c <= '9'   ? c - '0'
          : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                 : 99;
  return v < base ? v : -1;
}

// The escapes a case writes its messages in; any other backslash stays as it is.
static void decode(const char* s) {
  body_len = 0;
  while (*s && body_len < sizeof body) {
    int v;
    if (s[0] != '\\' || !s[1]) {
      body[body_len++] = *s++;
    } else if (s[1] == '\\') {
      body[body_len++] = '\\';
      s += 2;
    } else if (s[1] == 'x' && digit(s[2], 16) >= 0 && digit(s[3], 16) >= 0) {
      body[body_len++] = static_cast<char>(digit(s[2], 16) * 16 + digit(s[3], 16));
      s += 4;
    } else if ((v = digit(s[1], 8)) >= 0) {
      s += 2;
      for (int i = 1, d; i < 3 && (d = digit(*s, 8)) >= 0; i++, s++) v = v * 8 + d;
      body[body_len++] = static_cast<char>(v);
    } else {
      body[body_len++] = *s++;
    }
  }
}

static double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int uevent_socket() { return socket(AF_NETLINK, SOCK_DGRAM, NETLINK_KOBJECT_UEVENT); }

// The witness's room: what it asks of SO_RCVBUFFORCE (the kernel grants twice as much).
static const int witness_room = 64 << 20;

// The sockets bound to the group, as the kernel last listed them.
struct Listener {
  unsigned long port, queued, drops;
};
static Listener bound[256];
static int bound_count;

static bool read_listeners() {
  FILE* f = fopen("/proc/net/netlink", "r");
  if (!f) return false;
  char line[512];
  bound_count = 0;
  if (!fgets(line, sizeof line, f)) return fclose(f), false;
  // sk Eth Pid Groups Rmem Wmem Dump Locks Drops Inode
  while (fgets(line, sizeof line, f) && bound_count < 256) {
    char sk[32];
    int eth;
    unsigned long port, groups, rmem, wmem, dump, locks, drops;
    if (sscanf(line, "%31s %d %lu %lx %lu %lu %lu %lu %lu", sk, &eth, &port, &groups, &rmem, &wmem, &dump, &locks,
               &drops) == 9 &&
        eth == NETLINK_KOBJECT_UEVENT && port != 0 && (groups & 1))
      bound[bound_count++] = {port, rmem, drops};
  }
  fclose(f);
  return true;
}

static int listeners() {
  if (!read_listeners()) return perror("simuevent: /proc/net/netlink"), 1;
  for (int i = 0; i < bound_count; i++) printf("%lu %lu %lu\n", bound[i].port, bound[i].queued, bound[i].drops);
  return 0;
}

// Until the witness on PORT has at most a quarter of its room queued (or the stream's
// time is up). Checked every 64 messages: a sender queues at most 64 more between two
// looks (150 KiB of 1500-byte messages), far below the rest of the room for the few
// senders a case runs at once. A witness that is gone holds nothing back (it has said
// that it failed).
static void pace(unsigned long witness, unsigned long long n, double until) {
  if (!witness || n % 64) return;
  while (!until || now() < until) {
    unsigned long queued = 0;
    if (read_listeners())
      for (int i = 0; i < bound_count; i++)
        if (bound[i].port == witness) queued = bound[i].queued;
    if (queued <= witness_room / 4) return;
    timespec ms{0, 1000000};
    nanosleep(&ms, nullptr);
  }
}

// A message for the kernel to broadcast; its answer, an error of 0, comes once it has.
static int ask_kernel(int fd, unsigned port, unsigned seq) {
  static char out[sizeof body + NLMSG_HDRLEN];
  nlmsghdr h{};
  h.nlmsg_len = static_cast<unsigned>(NLMSG_HDRLEN + body_len);
  h.nlmsg_type = NLMSG_MIN_TYPE;
  h.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
  h.nlmsg_seq = seq;
  h.nlmsg_pid = port;
  memcpy(out, &h, sizeof h);
  memcpy(out + NLMSG_HDRLEN, body, body_len);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd, out, h.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) return errno;
  char answer[256];
  ssize_t n = recv(fd, answer, sizeof answer, 0);
  if (n < 0) return errno;
  nlmsghdr a;
  nlmsgerr e;
  if (static_cast<size_t>(n) < NLMSG_HDRLEN + sizeof e) return EPROTO;
  memcpy(&a, answer, sizeof a);
  memcpy(&e, answer + NLMSG_HDRLEN, sizeof e);
  if (a.nlmsg_type != NLMSG_ERROR || e.error != 0) {
    printf("error: the kernel refused: %s\n", strerror(-e.error));
    exit(1);
  }
  return 0;
}

static int send(const char* kind, int argc, char** argv) {
  unsigned long long count = 1;
  unsigned long witness = 0;
  double until = 0;
  int i = 0;
  if (argc >= 2 && !strcmp(argv[0], "-w")) {
    witness = strtoul(argv[1], nullptr, 10);
    argc -= 2;
    argv += 2;
  }
  if (argc >= 2 && !strcmp(argv[0], "-n")) {
    count = strtoull(argv[1], nullptr, 10);
    i = 2;
  } else if (argc >= 2 && !strcmp(argv[0], "-t")) {
    count = 1ULL << 62;
    until = now() + strtod(argv[1], nullptr);
    i = 2;
  }
  bool to_port = !strcmp(kind, "port");
  if (argc - i != (to_port ? 2 : 1)) return usage();
  sockaddr_nl to{};
  to.nl_family = AF_NETLINK;
  if (to_port) to.nl_pid = static_cast<unsigned>(strtoul(argv[i++], nullptr, 10));
  else to.nl_groups = 1;
  decode(argv[i]);
  int fd = uevent_socket();
  sockaddr_nl me{};
  me.nl_family = AF_NETLINK;
  socklen_t size = sizeof me;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&me), &size)) {
    printf("error: %s\n", strerror(errno));
    return 1;
  }
  for (unsigned long long n = 0; n < count; n++) {
    pace(witness, n, until);
    if (until && now() >= until) {
      count = n;
      break;
    }
    int error = !strcmp(kind, "kernel") ? ask_kernel(fd, me.nl_pid, static_cast<unsigned>(n))
                : sendto(fd, body, body_len, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0 ? errno
                                                                                                 : 0;
    if (error) {
      printf("error: %s\n", strerror(error));
      return 1;
    }
  }
  printf("sent %llu from port %u\n", count, me.nl_pid);
  return 0;
}

static int seqnums() {
  int fd = uevent_socket(), room = witness_room;
  sockaddr_nl me{};
  me.nl_family = AF_NETLINK;
  me.nl_groups = 1;
  socklen_t size = sizeof me;
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) ||
      bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&me), &size)) {
    printf("error: %s\n", strerror(errno));
    return 1;
  }
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  printf("ready %u\n", me.nl_pid);
  // Once SIGTERM came, what is queued is taken, then it ends.
  for (bool ending = false;;) {
    sigset_t pending;
    if (!ending && sigpending(&pending) == 0 && sigismember(&pending, SIGTERM) == 1) ending = true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ending ? 0 : 50) == 0) {
      if (ending) return 0;
      continue;
    }
    ssize_t n = recv(fd, body, sizeof body, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      printf("error: %s\n", strerror(errno));
      return 1;
    }
    for (ssize_t at = 0; at < n;) {
      size_t len = strnlen(body + at, static_cast<size_t>(n - at));
      if (len >= 7 && !memcmp(body + at, "SEQNUM=", 7)) printf("%.*s\n", static_cast<int>(len - 7), body + at + 7);
      at += static_cast<ssize_t>(len) + 1;
    }
  }
}

int main(int argc, char** argv) {
  if (argc == 2 && !strcmp(argv[1], "listeners")) return listeners();
  if (argc == 2 && !strcmp(argv[1], "seqnums")) return seqnums();
  if (argc >= 3 && (!strcmp(argv[1], "kernel") || !strcmp(argv[1], "group") || !strcmp(argv[1], "port")))
    return send(argv[1], argc - 2, argv + 2);
  return usage();
}
