// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// hotplugd [-a AGENT] [-s SUBSYSTEM,...] [-m MAX] [-d FD]: listens on the kernel's uevent
// socket and runs the hotplug agent for each event as the kernel's own helper would,
// for kernels built without that helper. Only the kernel is believed. Runs in the
// foreground, for init to start; logs to the system log; SIGTERM ends it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "budget.h"
#include "logwriter.h"
#include "losses.h"
#include "stdfds.h"
#include "uevent.h"

// The build says where it installs the agent (HH_AGENT_DIR), the kernel's helper path.
static const char* agent = HH_AGENT;
static const char* only;          // -s: comma-separated subsystems, null for all
static unsigned long max_agents;  // -m: 0 for no bound
static unsigned long running;     // agents started and not yet collected
static bool ending;
static int signals;      // SIGTERM, SIGCHLD and SIGPIPE, read from a signalfd
static sigset_t served;  // those three: blocked, and handled by no handler
static char message[UEVENT_MAX];
static char* agent_env[UEVENT_MAX_VARS + 3];
static char* agent_argv[3];

// What the child of vfork passes to its calls, made once: it shares the daemon's memory
// and writes none of it.
static struct sigaction default_action;  // SIG_DFL
static sigset_t no_signals;
static int to_default[NSIG];  // the signals ignored from the start
static int defaults;

// What the kernel's helper gets and the daemon may have been started without, found
// once at start: normal scheduling at nice 0, oom_score_adj 0, and the resource limits
// and CPUs of init, the kernel's own at boot. The agent is given back what differs.
static bool reschedule, renice, reset_oom, reset_cpus;
static const sched_param normal_priority{};
static cpu_set_t init_cpus;
static struct {
  int resource;
  rlimit64 limit;
} limits_back[RLIM_NLIMITS];
static int limits;

// The agents running, by process id: the daemon may have children it did not start (a
// script that started one and then exec'd it), which are neither agents nor count
// against -m. A bit for every process id Linux can give (PID_MAX_LIMIT, 2^22 at most):
// only the pages that ids in use fall in are ever touched.
static unsigned long agent_pids[(1u << 22) / (8 * sizeof(unsigned long))];
constexpr unsigned kBits = 8 * sizeof(unsigned long);

static void mark_agent(pid_t pid) {
  if (static_cast<unsigned long>(pid) < (1u << 22)) agent_pids[pid / kBits] |= 1ul << (pid % kBits);
}

// Whether PID was an agent's; it is no longer.
static bool unmark_agent(pid_t pid) {
  if (static_cast<unsigned long>(pid) >= (1u << 22)) return false;
  unsigned long bit = 1ul << (pid % kBits);
  bool was = agent_pids[pid / kBits] & bit;
  agent_pids[pid / kBits] &= ~bit;
  return was;
}

enum { REFUSED, MALFORMED, FORK_FAILED, AGENT_FAILED, FOREIGN, LIMITED_KINDS };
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
  if (left_out) log_line(priority, "%s (and %lu more not logged)", line, left_out);
  else log_line(priority, "%s", line);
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

// A subsystem or an agent's path in a log line, cut to fit OUT ("..." marking the cut),
// so that the reason after it always has its room.
template <size_t N>
static const char* brief(const char* s, char (&out)[N]) {
  if (strlen(s) < N) return s;
  memcpy(out, s, N - 4);
  memcpy(out + N - 4, "...", 4);
  return out;
}

// The child of vfork: it runs in the daemon's memory, on the stack below the daemon's
// frames, until execve. A function of its own, so that what it writes there lies in no
// frame of the daemon's; all it reads was made before. Only async-signal-safe calls;
// no handler of ours exists to run in it.
[[noreturn]] __attribute__((noinline)) static void become_agent() {
  for (int i = 0; i < defaults; i++) sigaction(to_default[i], &default_action, nullptr);
  sigprocmask(SIG_SETMASK, &no_signals, nullptr);
  setsid();
  if (reschedule) syscall(SYS_sched_setscheduler, 0, SCHED_OTHER, &normal_priority);
  if (renice) setpriority(PRIO_PROCESS, 0, 0);
  if (reset_cpus) sched_setaffinity(0, sizeof init_cpus, &init_cpus);
  if (reset_oom) {
    int fd = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (fd >= 0 && write(fd, "0", 1)) {}
    if (fd >= 0) close(fd);
  }
  for (int i = 0; i < limits; i++) syscall(SYS_prlimit64, 0, limits_back[i].resource, &limits_back[i].limit, nullptr);
  execve(agent, agent_argv, agent_env);
  _exit(127);  // said by the parent when it collects this child
}

// The agent gets what the kernel's helper gets: one argument, the event's variables
// then HOME and PATH, no descriptor, no blocked or ignored signal, a session of its own,
// "/" and umask 022, and what the daemon was started with otherwise (above) set back.
// The daemon works in "/" with umask 022 itself and holds every descriptor
// close-on-exec, so the child has little to do: each call in it lies on the way from an
// event to its agent. vfork: no copy of the daemon's memory.
static void start_agent(const uevent& ev) {
  int n = 0;
  for (; n < ev.count; n++) agent_env[n] = const_cast<char*>(ev.vars[n]);
  agent_env[n++] = const_cast<char*>("HOME=/");
  agent_env[n++] = const_cast<char*>("PATH=/sbin:/bin:/usr/sbin:/usr/bin");
  agent_env[n] = nullptr;
  agent_argv[1] = const_cast<char*>(ev.subsystem);
  pid_t pid = vfork();
  if (pid == 0) become_agent();
  if (pid < 0) {
    char a[129], s[33];
    limited(FORK_FAILED, LOG_ERR, "cannot start %s %s: fork: %m", brief(agent, a), brief(ev.subsystem, s));
    return;
  }
  mark_agent(pid);
  running++;
}

// Ended children: 127 is an agent that could not be run (the child's own status). A
// child the daemon did not start is collected, and said to be none of its agents.
static void collect() {
  int status;
  char a[129];
  for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
    if (!unmark_agent(pid)) {
      limited(FOREIGN, LOG_INFO, "collected [%d], a child it did not start: not an agent", static_cast<int>(pid));
      continue;
    }
    running--;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
      limited(AGENT_FAILED, LOG_ERR, "%s [%d] ended with status 127: not found or could not be run", brief(agent, a),
              static_cast<int>(pid));
    else if (WIFSIGNALED(status))
      limited(AGENT_FAILED, LOG_WARNING, "%s [%d] ended by signal %d", brief(agent, a), static_cast<int>(pid),
              WTERMSIG(status));
  }
}

// The kernel's count of the events it has numbered, across all network namespaces.
static bool kernel_count(unsigned long long* count) {
  int fd = open("/sys/kernel/uevent_seqnum", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[32];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  char* end;
  *count = strtoull(text, &end, 10);
  return end != text && (*end == '\n' || *end == '\0');
}

// Every message from port 0 the kernel numbered, whoever asked it to send it: what the
// loss report counts as heard. LEN may pass the buffer (MSG_TRUNC): its end unread.
static void note_seqnum(ssize_t len) {
  unsigned long long seqnum, count;
  if (static_cast<size_t>(len) <= sizeof message && uevent_kernel_seqnum(message, static_cast<size_t>(len), &seqnum))
    loss_heard(seqnum);
  else loss_heard_unread(kernel_count(&count) ? count : ~0ULL);
}

// One message: believed only when it comes from the kernel (port 0) with root's
// credentials; anything a process sends, to the group or to our port, has a port of
// its own.
static void take(msghdr& mh, ssize_t len, const sockaddr_nl& from) {
  const ucred* cred = nullptr;
  for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) cred = reinterpret_cast<ucred*>(CMSG_DATA(c));
  if ((mh.msg_flags & MSG_TRUNC) && static_cast<size_t>(len) <= UEVENT_MAX) len = UEVENT_MAX + 1;
  bool port0 = mh.msg_namelen == sizeof from && from.nl_pid == 0;
  if (port0) note_seqnum(len);
  if (!port0 || !cred || cred->uid != 0) {
    limited(REFUSED, LOG_WARNING, "refused a message not from the kernel: port %u, uid %d, pid %d",
            static_cast<unsigned>(from.nl_pid), cred ? static_cast<int>(cred->uid) : -1,
            cred ? static_cast<int>(cred->pid) : -1);
    return;
  }
  uevent ev;
  uevent_verdict v = uevent_read(message, static_cast<size_t>(len), &ev);
  if (v == UEVENT_LIBUDEV) return;
  if (v != UEVENT_OK) {
    limited(MALFORMED, LOG_WARNING, "skipped a malformed message of %zd bytes: %s", len, uevent_problem(v));
    return;
  }
  if (selected(ev.subsystem)) start_agent(ev);
}

// poll, not a peek: a receive of any kind takes a pending ENOBUFS, and a peek's would
// go unseen.
static bool queue_empty(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) >= 0 && !(p.revents & POLLIN);
}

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
    if (errno == ENOBUFS) loss_overrun();
    if (errno == EAGAIN || (errno == ENOBUFS && loss_unplaced() && queue_empty(fd))) loss_drained();
    return;
  }
  // At once, so that the next message has little time to come in between; said after
  // this one is noted, which came before the queue was seen empty.
  bool empty = loss_unplaced() && queue_empty(fd);
  take(mh, len, from);
  if (empty) loss_drained();
}

// What it was started with (0, 1 and 2, and whatever init or a shell left open) it
// keeps, but hands on to no agent. The raw call: the C library's fcntl for 64-bit
// offsets is newer than the device's, and ioctl(FIOCLEX) fails on some kinds of
// descriptor (O_PATH).
static void keep_inherited_fds() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) {
    for (long fd = 0, max = sysconf(_SC_OPEN_MAX); fd < max; fd++) syscall(SYS_fcntl, fd, F_SETFD, FD_CLOEXEC);
    return;
  }
  for (dirent* e; (e = readdir(d));) {
    int fd = atoi(e->d_name);
    if (e->d_name[0] != '.' && fd != dirfd(d)) syscall(SYS_fcntl, fd, F_SETFD, FD_CLOEXEC);
  }
  closedir(d);
}

// The kernel numbers its events from 1: its count as we begin to listen says how many
// came before (an integrator's sign of a boot that lost events). Read before bind
// (BEFORE) and again after: events numbered in between came on either side, so the two
// counts bound those before; read after bind alone, it counts events we then heard.
static void say_events_before(bool counted, unsigned long long before) {
  unsigned long long after;
  if (!counted) return;
  if (!kernel_count(&after)) log_line(LOG_INFO, "the kernel raised at least %llu events before it listened", before);
  else if (after == before) log_line(LOG_INFO, "the kernel raised %llu events before it listened", before);
  else log_line(LOG_INFO, "the kernel raised %llu to %llu events before it listened", before, after);
}

// SIGTERM and SIGCHLD come to the loop through a signalfd, polled before the socket;
// SIGPIPE too, and is dropped (the readiness descriptor's reader may be gone). Blocked
// at their default, they need nothing undone in an agent but the mask; only signals
// ignored from the start do. The raw call: the C library's signalfd is newer than the
// device's.
static int set_signals() {
  sigaddset(&served, SIGTERM);
  sigaddset(&served, SIGCHLD);
  sigaddset(&served, SIGPIPE);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&no_signals);
  struct sigaction sa = {};
  for (int sig = 1; sig < NSIG; sig++)
    if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN && sigismember(&served, sig) != 1)
      to_default[defaults++] = sig;
  sa = {};
  sa.sa_handler = SIG_DFL;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGPIPE, &sa, nullptr);
  sa.sa_flags = SA_NOCLDSTOP;  // an inherited SIG_IGN would reap agents unseen
  sigaction(SIGCHLD, &sa, nullptr);
  sigprocmask(SIG_SETMASK, &served, nullptr);
  signals = static_cast<int>(syscall(SYS_signalfd4, -1, &served, _NSIG / 8, SFD_NONBLOCK | SFD_CLOEXEC));
  return signals;
}

// What came since the last turn: one read takes every kind pending (each is held once).
static void take_signals() {
  signalfd_siginfo si[4];
  ssize_t n = read(signals, si, sizeof si);
  bool ended = false;
  for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof si[0]); i++) {
    if (si[i].ssi_signo == SIGTERM) ending = true;
    if (si[i].ssi_signo == SIGCHLD) ended = true;
  }
  if (ended) collect();
}

// What the kernel's helper would get that the daemon lacks (see become_agent). Where the
// daemon cannot tell (no /proc, init's limits not its to read) the agent keeps its own.
static void find_what_agents_lack() {
  // The raw calls: musl's sched_getscheduler and sched_setscheduler only fail (ENOSYS).
  int policy = static_cast<int>(syscall(SYS_sched_getscheduler, 0));
  reschedule = policy >= 0 && (policy & ~SCHED_RESET_ON_FORK) != SCHED_OTHER;
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, 0);
  renice = errno == 0 && nice != 0;
  cpu_set_t own;
  reset_cpus = sched_getaffinity(1, sizeof init_cpus, &init_cpus) == 0 && sched_getaffinity(0, sizeof own, &own) == 0 &&
               !CPU_EQUAL(&own, &init_cpus);
  int fd = open("/proc/self/oom_score_adj", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char text[16];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    reset_oom = n > 0 && !(text[0] == '0' && (n == 1 || text[1] == '\n'));
  }
  for (int r = 0; r < RLIM_NLIMITS; r++) {
    rlimit64 init_limit, own_limit;
    if (syscall(SYS_prlimit64, 1, r, nullptr, &init_limit) || syscall(SYS_prlimit64, 0, r, nullptr, &own_limit))
      continue;
    if (init_limit.rlim_cur != own_limit.rlim_cur || init_limit.rlim_max != own_limit.rlim_max)
      limits_back[limits++] = {r, init_limit};
  }
}

// Whoever started it may be slow to read the readiness descriptor, or never read it: a
// full pipe must not hold up the events, so the write does not wait. O_NONBLOCK is set
// for this write alone (the descriptor's file may be shared with whoever started it).
static void say_ready(int fd) {
  long flags = syscall(SYS_fcntl, fd, F_GETFL);
  bool mine = flags >= 0 && !(flags & O_NONBLOCK);  // set here, put back after
  if (flags < 0 || (mine && syscall(SYS_fcntl, fd, F_SETFL, flags | O_NONBLOCK)))
    log_line(LOG_WARNING, "readiness on descriptor %d not said: %m", fd);
  else if (write(fd, "\n", 1) != 1)
    log_line(LOG_WARNING, "readiness on descriptor %d not said: %s", fd,
             errno == EAGAIN ? "it is full" : strerror(errno));
  if (mine) syscall(SYS_fcntl, fd, F_SETFL, flags);
  close(fd);
}

static int usage() {
  fprintf(stderr, "usage: hotplugd [-a AGENT] [-s SUBSYSTEM,...] [-m MAX] [-d FD]\n");
  return 2;
}

// Set-up failures are said on standard error too: whoever starts it by hand sees why.
static int fail(const char* what) {
  int why = errno;
  log_line(LOG_ERR, "%s: %m", what);
  fprintf(stderr, "hotplugd: %s: %s\n", what, strerror(why));
  return 1;
}

// A decimal number of at least MIN, or -1.
static long number(const char* s, long min) {
  char* end;
  errno = 0;
  long v = strtol(s, &end, 10);
  return *s >= '0' && *s <= '9' && !*end && !errno && v >= min ? v : -1;
}

// -d FD must be open for writing already: the daemon's own descriptors are opened
// later, so none of them can take its number.
static bool open_for_writing(long fd) {
  long flags = syscall(SYS_fcntl, static_cast<int>(fd), F_GETFL);
  return flags >= 0 && !(flags & O_PATH) && (flags & O_ACCMODE) != O_RDONLY;
}

int main(int argc, char** argv) {
  hold_standard_fds();
  long max = 0, ready = -1;
  for (int opt; (opt = getopt(argc, argv, "a:s:m:d:")) != -1;) {
    if (opt == 'a') agent = optarg;
    else if (opt == 's') only = optarg;
    else if (opt == 'm') max = number(optarg, 1);
    else if (opt == 'd') ready = number(optarg, 3);
    else return usage();
    if (max < 0 || (opt == 'd' && ready < 0)) return usage();
  }
  if (optind != argc || !*agent || (only && !*only)) return usage();
  if (ready >= 0 && !open_for_writing(ready)) {
    fprintf(stderr, "hotplugd: -d %ld: descriptor %ld is not open for writing\n", ready, ready);
    return 2;
  }
  max_agents = static_cast<unsigned long>(max);
  agent_argv[0] = const_cast<char*>(agent);
  keep_inherited_fds();
  if (chdir("/")) {}
  umask(022);
  log_start("hotplugd", LOG_DAEMON);
  if (set_signals() < 0) return fail("signalfd");
  find_what_agents_lack();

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
  unsigned long long before = 0;
  bool counted = kernel_count(&before);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) return fail("bind");
  log_line(LOG_INFO, "listening: agent %s, subsystems %s, receive buffer %d bytes%s", agent, only ? only : "all", got,
           forced ? "" : " (not forced: within net.core.rmem_max)");
  say_events_before(counted, before);
  if (ready >= 0) say_ready(static_cast<int>(ready));

  // Signals first: each turn serves what came before it takes one message. At the
  // bound of agents the socket waits, and the kernel keeps the events in order.
  while (!ending) {
    pollfd p[2] = {{signals, POLLIN, 0}, {fd, static_cast<short>(max_agents && running >= max_agents ? 0 : POLLIN), 0}};
    if (poll(p, 2, -1) <= 0) continue;
    if (p[0].revents) take_signals();
    else if (p[1].revents) receive(fd);
  }
  return 0;
}
