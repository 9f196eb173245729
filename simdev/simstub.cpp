// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The simulated device's stand-in for the display driver and a few kernel services.
// Preloaded into the program under test: it answers the display driver's private
// requests on /dev/fb0 (qemu-user cannot pass them on), and writes what the program
// asked of the platform to /sim/journal (display requests on other descriptors too,
// answered as the kernel would). What it answers comes from /sim/scenario,
// one "key value" line each:
//   fb_type N            DISP_GET_TYPE fills N                      (default 0)
//   fb_type_error E      DISP_GET_TYPE fails with errno E (a number or a name: EIO)
//   fb_notyet N          DISP_WAIT_PATCHED says "not yet" N times, then 0
//   fb_notyet_errno E    errno of a "not yet" (default EAGAIN; 0: return 1 instead)
//   fb_wait_error E      DISP_WAIT_PATCHED always fails with errno E
//   fb_wait_max N        the request after N DISP_WAIT_PATCHED ends the process (125)
//   fb_type_ret N        DISP_GET_TYPE returns N instead of 0 (a driver's positive success)
//   mmap_refuse OFFSET   a mapping at this file offset fails with ENOMEM (repeatable)
//   tod SEC USEC         the clock reads this time; SEC is 64-bit. gettimeofday fails with
//                        EOVERFLOW where it does not fit time_t, as the C library's does
//   clock64_error E      the kernel's 64-bit clock call fails with errno E (an old kernel)
//   read_fail PATH E OFF reads of the file PATH fail with errno E from byte OFF on
//   usleep record|skip   journal usleep calls; "skip" also returns at once
//   fork fail            fork fails with EAGAIN
//   system fail          system fails with EAGAIN, as when no process can be made
//   passcred fail        setsockopt(SO_PASSCRED) fails with ENOPROTOOPT, as on a kernel
//                        that has no credentials to pass
//   uevent grow|notrunc  a netlink message from port 0 holding "SIMGROW=TOTAL" comes
//                        TOTAL bytes long, that variable padded with x (a kernel whose
//                        events are longer than this one's 2 KiB); "notrunc" also
//                        answers as a kernel that ignores MSG_TRUNC: the length copied,
//                        not the message's
// Opens of the device nodes are journaled with their flags, whatever their outcome.
// Everything else passes through to the C library.

// The fortified inline forms of read and open would clash with the definitions here.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <string_view>

// musl has no 64-bit names of its own: its headers make them macros for the plain ones.
// Defined below all the same, they are names that no musl program calls.
#undef mmap64
#undef open64
#undef openat64

namespace {

constexpr const char* kJournal = "/sim/journal";
constexpr const char* kScenario = "/sim/scenario";

struct Request {
  unsigned long code;
  const char* name;
};
constexpr std::array<Request, 5> kRequests{{
    {0x4008445a, "DISP_COMMAND"},
    {0x400c444d, "DISP_LAYER_ENABLE"},
    {0x402c444e, "DISP_RGB_SET"},
    {0x40104450, "DISP_WAIT_PATCHED"},
    {0x80044460, "DISP_GET_TYPE"},
}};
constexpr unsigned long kWaitPatched = 0x40104450;
constexpr unsigned long kGetType = 0x80044460;

struct ReadFault {
  char path[256];
  int err;
  uint64_t from;
};

struct Scenario {
  uint32_t fb_type = 0;
  int fb_type_error = 0;
  int fb_type_ret = 0;
  long fb_notyet = 0;
  int fb_notyet_errno = EAGAIN;
  int fb_wait_error = 0;
  long fb_wait_max = 0;
  std::array<uint64_t, 8> refused{};
  int nrefused = 0;
  bool tod = false;
  int64_t tod_sec = 0;
  long tod_usec = 0;
  int clock64_error = 0;
  std::array<ReadFault, 4> read_faults{};
  int nread_faults = 0;
  bool usleep_record = false, usleep_skip = false;
  bool fork_fail = false, system_fail = false, passcred_fail = false;
  bool uevent_grow = false, uevent_notrunc = false;
} sc;

struct Region {
  uintptr_t addr;
  size_t len;
};
std::array<Region, 32> regions{};

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using ioctl_fn = int (*)(int, unsigned long, void*);
using close_fn = int (*)(int);
using mmap_fn = void* (*)(void*, size_t, int, int, int, off_t);
using mmap64_fn = void* (*)(void*, size_t, int, int, int, off64_t);
using munmap_fn = int (*)(void*, size_t);
using fork_fn = pid_t (*)();
using kill_fn = int (*)(pid_t, int);
using usleep_fn = int (*)(useconds_t);
using gtod_fn = int (*)(struct timeval*, void*);

void note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void note(const char* fmt, ...) {
  char line[512];
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  int n = snprintf(line, sizeof line, "%lld.%09ld ", static_cast<long long>(ts.tv_sec), ts.tv_nsec);
  va_list ap;
  va_start(ap, fmt);
  n += vsnprintf(line + n, sizeof line - n - 1, fmt, ap);
  va_end(ap);
  if (n > static_cast<int>(sizeof line) - 2) n = sizeof line - 2;
  line[n++] = '\n';
  int saved = errno;
  // Opened and closed each time: a test may count the descriptors the program holds.
  int fd = open(kJournal, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t w = write(fd, line, n);
    (void)w;
    static close_fn real_close = next<close_fn>("close");
    real_close(fd);
  }
  errno = saved;
}

// The path a descriptor was opened with, as the sandbox sees it ("" if none).
const char* fd_path(int fd, char (&buf)[256]) {
  char link[32];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, buf, sizeof buf - 1);
  buf[n > 0 ? n : 0] = '\0';
  return buf;
}

bool is_device(std::string_view p) { return p == "/dev/fb0" || p == "/dev/mem" || p == "/dev/ga3d"; }

// The errors a scenario may name and the journal shows by name; the device's C
// library is older than strerrorname_np.
struct ErrnoName {
  int value;
  const char* name;
};
constexpr std::array<ErrnoName, 23> kErrnos{{
    {EPERM, "EPERM"},         {ENOENT, "ENOENT"},       {EINTR, "EINTR"},     {EIO, "EIO"},       {ENXIO, "ENXIO"},
    {EBADF, "EBADF"},         {EAGAIN, "EAGAIN"},       {ENOMEM, "ENOMEM"},   {EACCES, "EACCES"}, {EFAULT, "EFAULT"},
    {EBUSY, "EBUSY"},         {ENODEV, "ENODEV"},       {ENOTDIR, "ENOTDIR"}, {EISDIR, "EISDIR"}, {EINVAL, "EINVAL"},
    {ENOSPC, "ENOSPC"},       {ENOTTY, "ENOTTY"},       {ESPIPE, "ESPIPE"},   {EPIPE, "EPIPE"},   {ENOSYS, "ENOSYS"},
    {EOVERFLOW, "EOVERFLOW"}, {ETIMEDOUT, "ETIMEDOUT"}, {EROFS, "EROFS"},
}};

const char* errno_name(int e) {
  for (const ErrnoName& n : kErrnos)
    if (n.value == e) return n.name;
  static char number[16];
  snprintf(number, sizeof number, "%d", e);
  return number;
}

// An errno by number or by name ("EAGAIN").
int errno_value(const char* a) {
  for (const ErrnoName& n : kErrnos)
    if (!strcmp(n.name, a)) return n.value;
  return static_cast<int>(strtol(a, nullptr, 0));
}

void load_scenario() {
  int fd = open(kScenario, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char text[2048];
  ssize_t n = read(fd, text, sizeof text - 1);
  next<close_fn>("close")(fd);
  text[n > 0 ? n : 0] = '\0';
  for (char* line = strtok(text, "\n"); line; line = strtok(nullptr, "\n")) {
    char key[32], a[128] = "", b[32] = "", c[32] = "";
    if (sscanf(line, "%31s %127s %31s %31s", key, a, b, c) < 2) continue;
    std::string_view k = key;
    long v = strtol(a, nullptr, 0);
    if (k == "fb_type") sc.fb_type = static_cast<uint32_t>(strtoul(a, nullptr, 0));
    else if (k == "fb_type_error") sc.fb_type_error = errno_value(a);
    else if (k == "fb_type_ret") sc.fb_type_ret = static_cast<int>(v);
    else if (k == "fb_notyet") sc.fb_notyet = v;
    else if (k == "fb_notyet_errno") sc.fb_notyet_errno = errno_value(a);
    else if (k == "fb_wait_error") sc.fb_wait_error = errno_value(a);
    else if (k == "fb_wait_max") sc.fb_wait_max = v;
    else if (k == "mmap_refuse" && sc.nrefused < static_cast<int>(sc.refused.size()))
      sc.refused[sc.nrefused++] = strtoull(a, nullptr, 0);
    else if (k == "tod") {
      sc.tod = true;
      sc.tod_sec = strtoll(a, nullptr, 0);
      sc.tod_usec = strtol(b, nullptr, 0);
    } else if (k == "clock64_error") sc.clock64_error = errno_value(a);
    else if (k == "read_fail" && sc.nread_faults < static_cast<int>(sc.read_faults.size())) {
      // The path may hold blanks: the errno and the offset are the line's last two words.
      size_t len = strlen(line);
      while (len > 0 && line[len - 1] == ' ') line[--len] = '\0';
      char* off = strrchr(line, ' ');
      if (!off) continue;
      *off = '\0';
      char* err = strrchr(line, ' ');
      if (!err) continue;
      *err = '\0';
      const char* path = line + strlen("read_fail");
      while (*path == ' ') path++;
      ReadFault& f = sc.read_faults[sc.nread_faults++];
      snprintf(f.path, sizeof f.path, "%s", path);
      f.err = errno_value(err + 1);
      f.from = strtoull(off + 1, nullptr, 0);
    } else if (k == "usleep") {
      sc.usleep_record = true;
      sc.usleep_skip = std::string_view(a) == "skip";
    } else if (k == "fork") sc.fork_fail = std::string_view(a) == "fail";
    else if (k == "system") sc.system_fail = std::string_view(a) == "fail";
    else if (k == "passcred") sc.passcred_fail = std::string_view(a) == "fail";
    else if (k == "uevent") {
      sc.uevent_grow = true;
      sc.uevent_notrunc = std::string_view(a) == "notrunc";
    }
  }
}

// In a sanitized build (simdev binds /sim/sanitizer) UBSan's runtime, a library of its
// own beside ASan's, keeps its own report path, which no option sets: its reports are
// sent where simdev collects ASan's, whatever the program's standard error leads to.
void sanitizer_reports() {
  if (access("/sim/sanitizer", W_OK) != 0) return;
  void* ubsan = dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!ubsan) return;
  if (auto set = reinterpret_cast<void (*)(const char*)>(dlsym(ubsan, "__sanitizer_set_report_path")))
    set("/sim/sanitizer/ubsan");
}

__attribute__((constructor)) void start() {
  // Programs this one starts are the platform's own (shells, scripts): keep them clean.
  unsetenv("LD_PRELOAD");
  load_scenario();
  sanitizer_reports();
}

// A wait that should have stopped ends here, not in the test's time limit.
void count_wait(unsigned long req) {
  static long waits;
  if (req != kWaitPatched || !sc.fb_wait_max || ++waits <= sc.fb_wait_max) return;
  note("DISP_WAIT_PATCHED: more than %ld requests, process ended", sc.fb_wait_max);
  _exit(125);
}

int fb_ioctl(int fd, unsigned long req, void* arg) {
  count_wait(req);
  const char* name = nullptr;
  for (const Request& r : kRequests)
    if (r.code == req) name = r.name;
  auto* w = static_cast<uint32_t*>(arg);
  char words[256] = "";
  size_t nwords = ((req >> 16) & 0x3fff) / 4;
  if (name && req != kGetType && w)
    for (size_t i = 0, n = 0; i < nwords && n < sizeof words; i++)
      n += snprintf(words + n, sizeof words - n, " %lu", static_cast<unsigned long>(w[i]));
  if (!name) {
    note("ioctl fd=%d 0x%08lx -> -1 ENOTTY", fd, req);
    errno = ENOTTY;
    return -1;
  }
  int ret = 0, err = 0;
  if (req == kGetType) {
    if (sc.fb_type_error) {
      ret = -1;
      err = sc.fb_type_error;
    } else if (w) *w = sc.fb_type;
    if (ret == 0) {
      snprintf(words, sizeof words, " %lu", static_cast<unsigned long>(sc.fb_type));
      ret = sc.fb_type_ret;
    }
  } else if (req == kWaitPatched) {
    if (sc.fb_wait_error) {
      ret = -1;
      err = sc.fb_wait_error;
    } else if (sc.fb_notyet > 0) {
      sc.fb_notyet--;
      if (sc.fb_notyet_errno) {
        ret = -1;
        err = sc.fb_notyet_errno;
      } else ret = 1;
    }
  }
  if (ret == -1) note("ioctl fd=%d %s%s -> -1 %s", fd, name, words, errno_name(err));
  else note("ioctl fd=%d %s%s -> %d", fd, name, words, ret);
  errno = err ? err : errno;
  return ret;
}

// An address as glibc's %p writes it, whichever C library the stand-in is built for
// (musl's writes a null one as 0).
struct Addr {
  char text[24];
};
Addr addr(const void* p) {
  Addr a;
  snprintf(a.text, sizeof a.text, p ? "%p" : "(nil)", p);
  return a;
}

bool refused(uint64_t offset) {
  for (int i = 0; i < sc.nrefused; i++)
    if (sc.refused[i] == offset) return true;
  return false;
}

void* map(void* hint, size_t len, int prot, int flags, int fd, uint64_t off,
          void* (*real)(void*, size_t, int, int, int, uint64_t)) {
  char buf[256];
  const char* path = fd >= 0 ? fd_path(fd, buf) : "";
  if (!is_device(path)) return real(hint, len, prot, flags, fd, off);
  if (refused(off)) {
    note("mmap %s off=0x%08llx len=%zu hint=%s refused", path, static_cast<unsigned long long>(off), len,
         addr(hint).text);
    errno = ENOMEM;
    return MAP_FAILED;
  }
  void* p = real(hint, len, prot, flags, fd, off);
  note("mmap %s off=0x%08llx len=%zu prot=0x%x flags=0x%x hint=%s -> %s", path, static_cast<unsigned long long>(off),
       len, prot, flags, addr(hint).text, addr(p).text);
  if (p != MAP_FAILED)
    for (Region& r : regions)
      if (!r.addr) {
        r = {reinterpret_cast<uintptr_t>(p), len};
        break;
      }
  return p;
}

// Open flags by name, the access mode first; bits without a name follow in hex.
// O_SYNC before O_DSYNC, which it contains; O_LARGEFILE says nothing about the node.
struct FlagName {
  int bits;
  const char* name;
};
constexpr std::array<FlagName, 12> kOpenFlags{{
    {O_CREAT, "O_CREAT"},
    {O_EXCL, "O_EXCL"},
    {O_NOCTTY, "O_NOCTTY"},
    {O_TRUNC, "O_TRUNC"},
    {O_APPEND, "O_APPEND"},
    {O_NONBLOCK, "O_NONBLOCK"},
    {O_SYNC, "O_SYNC"},
    {O_DSYNC, "O_DSYNC"},
    {O_DIRECT, "O_DIRECT"},
    {O_DIRECTORY, "O_DIRECTORY"},
    {O_NOFOLLOW, "O_NOFOLLOW"},
    {O_CLOEXEC, "O_CLOEXEC"},
}};

const char* flag_names(int flags, char (&out)[160]) {
  static const char* const modes[] = {"O_RDONLY", "O_WRONLY", "O_RDWR", "O_ACCMODE"};
  size_t n = snprintf(out, sizeof out, "%s", modes[flags & O_ACCMODE]);
  int rest = flags & ~O_ACCMODE & ~O_LARGEFILE;
  for (const FlagName& f : kOpenFlags)
    if ((rest & f.bits) == f.bits) {
      n += snprintf(out + n, sizeof out - n, "|%s", f.name);
      rest &= ~f.bits;
    }
  if (rest) snprintf(out + n, sizeof out - n, "|0x%x", static_cast<unsigned>(rest));
  return out;
}

// Journals an open of a device node; any other path is none of ours.
int opened(const char* path, int flags, int fd) {
  if (!path || !is_device(path)) return fd;
  int saved = errno;
  char names[160];
  if (fd < 0) note("open %s %s -> -1 %s", path, flag_names(flags, names), errno_name(saved));
  else note("open %s %s -> fd=%d", path, flag_names(flags, names), fd);
  errno = saved;
  return fd;
}

bool takes_mode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

// The errno of an injected read fault for a read of *n bytes at fd's position, or 0.
// A read that would cross the fault's offset is cut short there, so that the next one
// meets it. A pipe has no position: its fault can only start at offset 0.
int read_fault(int fd, size_t* n) {
  if (!sc.nread_faults) return 0;
  char buf[256];
  const char* path = fd_path(fd, buf);
  for (int i = 0; i < sc.nread_faults; i++) {
    const ReadFault& f = sc.read_faults[i];
    if (strcmp(path, f.path)) continue;
    int saved = errno;
    off64_t at = lseek64(fd, 0, SEEK_CUR);
    errno = saved;
    uint64_t pos = at < 0 ? 0 : static_cast<uint64_t>(at);
    if (pos >= f.from) {
      note("read %s off=%llu -> -1 %s", path, static_cast<unsigned long long>(pos), errno_name(f.err));
      return f.err;
    }
    if (*n > f.from - pos) *n = static_cast<size_t>(f.from - pos);
  }
  return 0;
}

// The message in GROWN, its SIMGROW variable padded so that the whole is TOTAL bytes;
// its length, or N when it holds none (or cannot grow so).
size_t grow(const char* in, size_t n, char* grown, size_t room) {
  const char* key = static_cast<const char*>(memmem(in, n, "SIMGROW=", 8));
  if (!key) return n;
  const char* value = key + 8;
  const char* end = static_cast<const char*>(memchr(value, '\0', n - (value - in)));
  if (!end) return n;
  size_t total = strtoul(value, nullptr, 10), head = value - in, tail = n - (end - in);
  if (total < head + tail || total > room) return n;
  memcpy(grown, in, head);
  memset(grown + head, 'x', total - head - tail);
  memcpy(grown + total - tail, end, tail);
  return total;
}

}  // namespace

extern "C" {

int ioctl(int fd, unsigned long req, ...) noexcept {
  va_list ap;
  va_start(ap, req);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  char buf[256];
  if (std::string_view(fd_path(fd, buf)) == "/dev/fb0") return fb_ioctl(fd, req, arg);
  // A display request that missed the display (a closed descriptor, say) is journaled
  // and answered as the kernel would: qemu-user says ENOSYS to requests it does not know.
  for (const Request& r : kRequests)
    if (r.code == req) {
      count_wait(req);
      int err = fcntl(fd, F_GETFD) == -1 ? EBADF : ENOTTY;
      note("ioctl fd=%d %s -> -1 %s", fd, r.name, errno_name(err));
      errno = err;
      return -1;
    }
  static ioctl_fn real = next<ioctl_fn>("ioctl");
  return real(fd, req, arg);
}

// 32-bit glibc built with 64-bit time calls this name instead.
int __ioctl_time64(int fd, unsigned long req, ...) {
  va_list ap;
  va_start(ap, req);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return ioctl(fd, req, arg);
}

int close(int fd) {
  static close_fn real = next<close_fn>("close");
  char buf[256];
  const char* path = fd_path(fd, buf);
  if (is_device(path)) note("close fd=%d %s", fd, path);
  return real(fd);
}

void* mmap(void* hint, size_t len, int prot, int flags, int fd, off_t off) noexcept {
  static mmap_fn real = next<mmap_fn>("mmap");
  return map(
      hint, len, prot, flags, fd, static_cast<uint64_t>(static_cast<unsigned long>(off)),
      [](void* h, size_t l, int p, int f, int d, uint64_t o) { return real(h, l, p, f, d, static_cast<off_t>(o)); });
}

void* mmap64(void* hint, size_t len, int prot, int flags, int fd, off64_t off) noexcept {
  static mmap64_fn real = next<mmap64_fn>("mmap64");
  return map(
      hint, len, prot, flags, fd, static_cast<uint64_t>(off),
      [](void* h, size_t l, int p, int f, int d, uint64_t o) { return real(h, l, p, f, d, static_cast<off64_t>(o)); });
}

int munmap(void* addr, size_t len) noexcept {
  static munmap_fn real = next<munmap_fn>("munmap");
  for (Region& r : regions)
    if (r.addr == reinterpret_cast<uintptr_t>(addr)) {
      note("munmap %s len=%zu", ::addr(addr).text, len);
      r = {};
    }
  return real(addr, len);
}

pid_t fork() noexcept {
  if (sc.fork_fail) {
    note("fork refused");
    errno = EAGAIN;
    return -1;
  }
  static fork_fn real = next<fork_fn>("fork");
  return real();
}

int setsockopt(int fd, int level, int name, const void* value, socklen_t len) noexcept {
  if (sc.passcred_fail && level == SOL_SOCKET && name == SO_PASSCRED) {
    note("SO_PASSCRED refused");
    errno = ENOPROTOOPT;
    return -1;
  }
  static auto real = next<int (*)(int, int, int, const void*, socklen_t)>("setsockopt");
  return real(fd, level, name, value, len);
}

ssize_t recvmsg(int fd, msghdr* msg, int flags) noexcept {
  static auto real = next<ssize_t (*)(int, msghdr*, int)>("recvmsg");
  if (!sc.uevent_grow || msg->msg_iovlen != 1) return real(fd, msg, flags);
  static char in[1 << 16], grown[1 << 16];
  iovec* caller = msg->msg_iov;
  iovec whole{in, sizeof in};
  msg->msg_iov = &whole;
  ssize_t n = real(fd, msg, flags & ~MSG_TRUNC);
  msg->msg_iov = caller;
  if (n < 0) return n;
  const sockaddr* from = static_cast<const sockaddr*>(msg->msg_name);
  size_t len = static_cast<size_t>(n);
  const char* out = in;
  if (from && from->sa_family == AF_NETLINK && reinterpret_cast<const sockaddr_nl*>(from)->nl_pid == 0) {
    len = grow(in, len, grown, sizeof grown);
    if (len != static_cast<size_t>(n)) out = grown;
  }
  size_t copied = len < caller->iov_len ? len : caller->iov_len;
  memcpy(caller->iov_base, out, copied);
  if (copied < len) msg->msg_flags |= MSG_TRUNC;
  return static_cast<ssize_t>((flags & MSG_TRUNC) && !sc.uevent_notrunc ? len : copied);
}

int kill(pid_t pid, int sig) noexcept {
  note("kill %d %d", static_cast<int>(pid), sig);
  static kill_fn real = next<kill_fn>("kill");
  return real(pid, sig);
}

void sync() noexcept {
  note("sync");
  static auto real = next<void (*)()>("sync");
  real();
}

int usleep(useconds_t us) {
  if (sc.usleep_record) note("usleep %lu", static_cast<unsigned long>(us));
  if (sc.usleep_skip) return 0;
  static usleep_fn real = next<usleep_fn>("usleep");
  return real(us);
}

// Past 2038 a 32-bit time_t cannot hold the time: the C library fails with EOVERFLOW
// and leaves the caller's timeval as it was.
int gettimeofday(struct timeval* tv, void* tz) noexcept {
  if (!sc.tod) {
    static gtod_fn real = next<gtod_fn>("gettimeofday");
    return real(tv, tz);
  }
  if (static_cast<int64_t>(static_cast<time_t>(sc.tod_sec)) != sc.tod_sec) {
    errno = EOVERFLOW;
    return -1;
  }
  tv->tv_sec = static_cast<time_t>(sc.tod_sec);
  tv->tv_usec = sc.tod_usec;
  return 0;
}

// 32-bit glibc built with 64-bit time calls this name, with 64-bit fields.
struct timeval64 {
  int64_t tv_sec, tv_usec;
};
int __gettimeofday64(timeval64* tv, void* tz) {
  if (!sc.tod) {
    static auto real = next<int (*)(timeval64*, void*)>("__gettimeofday64");
    if (real) return real(tv, tz);
    timeval t;
    gettimeofday(&t, tz);
    *tv = {t.tv_sec, t.tv_usec};
    return 0;
  }
  *tv = {sc.tod_sec, sc.tod_usec};
  return 0;
}

#if __SIZEOF_LONG__ == 4
// The kernel's 64-bit clock on 32-bit systems (Linux 5.1), called through syscall()
// by programs whose C library predates it: the same time as gettimeofday above.
constexpr long kClockGettime64 = 403;
long syscall(long number, ...) noexcept {
  va_list ap;
  va_start(ap, number);
  long a[6];
  for (long& x : a) x = va_arg(ap, long);
  va_end(ap);
  if (number == kClockGettime64 && a[0] == CLOCK_REALTIME) {
    if (sc.clock64_error) {
      errno = sc.clock64_error;
      return -1;
    }
    if (sc.tod) {
      auto* ts = reinterpret_cast<int64_t*>(a[1]);  // struct __kernel_timespec
      ts[0] = sc.tod_sec;
      ts[1] = static_cast<int64_t>(sc.tod_usec) * 1000;
      return 0;
    }
  }
  static auto real = next<long (*)(long, ...)>("syscall");
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
#endif

int system(const char* command) {
  if (sc.system_fail && command) {
    note("system refused");
    errno = EAGAIN;
    return -1;
  }
  static auto real = next<int (*)(const char*)>("system");
  return real(command);
}

// Opens: every name a program may reach them by, fortified ones included.
int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = takes_mode(flags) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  static auto real = next<int (*)(const char*, int, ...)>("open");
  return opened(path, flags, real(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = takes_mode(flags) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  static auto real = next<int (*)(const char*, int, ...)>("open64");
  return opened(path, flags, real(path, flags, mode));
}

int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = takes_mode(flags) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  static auto real = next<int (*)(int, const char*, int, ...)>("openat");
  return opened(path, flags, real(dir, path, flags, mode));
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = takes_mode(flags) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
  return opened(path, flags, real(dir, path, flags, mode));
}

int __open_2(const char* path, int flags) {
  static auto real = next<int (*)(const char*, int)>("__open_2");
  return opened(path, flags, real(path, flags));
}

int __open64_2(const char* path, int flags) {
  static auto real = next<int (*)(const char*, int)>("__open64_2");
  return opened(path, flags, real(path, flags));
}

ssize_t read(int fd, void* buf, size_t n) {
  if (int err = read_fault(fd, &n)) {
    errno = err;
    return -1;
  }
  static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  return real(fd, buf, n);
}

// What a fortified read calls when the buffer's size is known.
ssize_t __read_chk(int fd, void* buf, size_t n, size_t size) {
  if (int err = read_fault(fd, &n)) {
    errno = err;
    return -1;
  }
  static auto real = next<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk");
  return real(fd, buf, n, size);
}

}  // extern "C"
