// "power_off" events: power-off ("change") and low battery ("remove") both flush
// the flash volume from a child, so that the kernel's agent returns at once.
#include "power_off.h"

#include <signal.h>
#include <stdlib.h>
#include <syslog.h>
#include <unistd.h>

#include "util.h"

// Nobody is left to tell how the flush went.
static void flush() {
  if (system("/usr/velmo/blkdrain /dev/ubiblock0")) {}
}

// Everything else is told to quit before the flush; the child itself is spared by
// kill(-1), and the shell and flush program start after the broadcast.
static int power_off_change() {
  pid_t pid = fork();
  if (pid < 0) {
    syslog(LOG_INFO, "fork failed.");
    return 1;
  }
  if (pid == 0) {
    kill(-1, SIGQUIT);
    flush();
  }
  return 1;  // the child, too, ends by returning through main
}

static int battry_lowlevel_remove() {
  if (fork() == 0) {
    if (system("sync")) {}
    flush();
  }
  return 1;
}

static constexpr subsystem_entry power_off_subsystem[] = {
    {"change", power_off_change},
    {"remove", battry_lowlevel_remove},
    {nullptr, nullptr},
};

int power_off_handler() {
  const char* action = getenv("ACTION");
  if (!action) return 1;
  return call_subsystem(action, power_off_subsystem);
}
