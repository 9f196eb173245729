// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// syslog(3) sends on a blocking socket: with the log daemon stalled and its queue full,
// the daemon would stop with it. Here every send is non-blocking, and what does not fit
// is dropped and counted.
#include "logwriter.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

static const char* ident = "";
static int facility;
static int pid;
static int sock = -1;
static bool stream;    // the log daemon reads a stream: each line ends with its NUL
static dev_t log_dev;  // /dev/log as it was when connected
static ino_t log_ino;
static unsigned long dropped;  // since the last line that got through

void log_start(const char* name, int where) {
  ident = name;
  facility = where;
  pid = getpid();
}

// A socket of our own on /dev/log: datagram, or stream where that is what the log
// daemon offers. The file is looked at before the connect: should a new log daemon
// bind in between, the next line finds it (and connects once more).
static bool log_connect() {
  struct stat st;
  if (stat("/dev/log", &st)) return false;
  log_dev = st.st_dev;
  log_ino = st.st_ino;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  strcpy(addr.sun_path, "/dev/log");
  static const int types[] = {SOCK_DGRAM, SOCK_STREAM};
  for (int type : types) {
    sock = socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0) return false;
    if (connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      stream = type == SOCK_STREAM;
      return true;
    }
    int why = errno;
    close(sock);
    sock = -1;
    if (why != EPROTOTYPE) return false;
  }
  return false;
}

// Whether /dev/log is another socket than the one connected: a log daemon that
// restarted binds a new one, and its old one may live on unread.
static bool log_moved() {
  struct stat st;
  return stat("/dev/log", &st) == 0 && (st.st_dev != log_dev || st.st_ino != log_ino);
}

// A full queue drops the line and keeps the socket. A log daemon that went away or bound
// a new socket (it may be back already) is connected to again, once; so is a stream
// that took only part of a line, so that the next line starts clean.
static bool log_send(const char* line, size_t len) {
  if (sock >= 0 && log_moved()) {
    close(sock);
    sock = -1;
  }
  for (int attempt = 0; attempt < 2; attempt++) {
    if (sock < 0 && !log_connect()) return false;
    size_t size = stream ? len + 1 : len;
    ssize_t n = send(sock, line, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(size)) return true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    close(sock);
    sock = -1;
    if (n >= 0) return false;
  }
  return false;
}

void log_line(int priority, const char* format, ...) {
  char text[320];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%h %e %T", &local);
  char line[512];
  int len = snprintf(line, sizeof line, "<%d>%s %s[%d]: %s", facility | priority, stamp, ident, pid, text);
  if (dropped && len >= 0 && static_cast<size_t>(len) < sizeof line)
    len += snprintf(line + len, sizeof line - len, " (%lu lines before this one lost: the log did not take them)",
                    dropped);
  if (len < 0) return;
  size_t size = static_cast<size_t>(len) < sizeof line ? static_cast<size_t>(len) : sizeof line - 1;
  if (log_send(line, size)) dropped = 0;
  else dropped++;
}
