// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// "gadget" events: the USB cable was plugged in ("add") or pulled ("remove").
#include "gadget.h"

#include <errno.h>
#include <stdlib.h>
#include <syslog.h>
#include <unistd.h>

#include "util.h"

// Becomes the script, which inherits the kernel's event variables. If it cannot,
// the child ends here: _exit, so it never flushes what it inherited from the parent.
[[noreturn]] static void start_script(const char* path) {
  char* const argv[] = {const_cast<char*>(path), nullptr};
  execv(path, argv);
  syslog(LOG_INFO, ".....error debug..........");
  _exit(0);
}

static int gadget_add() {
  syslog(LOG_INFO, "gadget_add++++++++++++++call\n");
  pid_t pid = fork();
  if (pid < 0) {
    syslog(LOG_INFO, "fork failed.");
    return 1;
  }
  if (pid == 0) start_script("/etc/hotplug/linkup.sh");
  return 1;
}

// The pipeline kills its own shell (its command line names the application), so
// system() may return while kill is still at work. Every process of the pipeline
// inherits the writing end of a pipe; once the last of them has ended, reading it
// gives end-of-file. Any kernel does this, which is not so of a subreaper.
static void kill_application() {
  int p[2];
  bool watched = pipe(p) == 0;
  // Its status says nothing of the application: the pipeline may kill its own shell.
  if (system("ps -ef | grep tethermode.vxe | awk '{print $1}' | xargs kill -9")) {}
  if (!watched) return;
  close(p[1]);
  char c;
  ssize_t n;
  do n = read(p[0], &c, 1);
  while (n > 0 || (n < 0 && errno == EINTR));
  close(p[0]);
}

// The USB-connection application must be gone before the detach script runs; the
// script is started even when the pipeline failed.
static int gadget_remove() {
  syslog(LOG_INFO, "gadget_remove++++++++++++++call\n");
  pid_t pid = fork();
  if (pid < 0) {
    syslog(LOG_INFO, "fork failed.");
    return 0;
  }
  if (pid == 0) {
    kill_application();
    start_script("/etc/hotplug/linkdown.sh");
  }
  return 0;
}

static constexpr subsystem_entry gadget_subsystem[] = {
    {"add", gadget_add},
    {"remove", gadget_remove},
    {nullptr, nullptr},
};

int gadget_handler() {
  const char* action = getenv("ACTION");
  if (!action) return 1;
  return call_subsystem(action, gadget_subsystem);
}
