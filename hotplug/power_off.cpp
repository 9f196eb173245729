// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// "power_off" events: the power key ("change") and low battery ("remove") both write
// the page cache out and flush the flash volume from a child, so that the kernel's
// agent returns at once.
#include "power_off.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "util.h"

static constexpr char flush_command[] = "/usr/velmo/blkdrain /dev/ubiblock0";

// Runs a command line of the flush. When no shell can be started for it (no process
// can be made, or the shell cannot be run), the kernel's own sync does what it can:
// the data must reach the flash before the power goes, whatever else fails.
static void flush_step(const char* command) {
  int status = system(command);
  if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) sync();
}

// Without a child nothing is flushed by the device's programs; sync at least.
static int fork_failed() {
  syslog(LOG_INFO, "fork failed.");
  sync();
  return 1;
}

// Everything else is told to quit first, so that the programs it ends have stopped
// writing; then what they saved is written out (without the sync the card loses the
// last half-minute's data when the power goes), then the flash is flushed. The child
// itself is spared by kill(-1), and the shells start after the broadcast.
static int power_off_change() {
  pid_t pid = fork();
  if (pid < 0) return fork_failed();
  if (pid == 0) {
    kill(-1, SIGQUIT);
    flush_step("sync");
    flush_step(flush_command);
  }
  return 1;  // the child, too, ends by returning through main
}

static int battry_lowlevel_remove() {
  pid_t pid = fork();
  if (pid < 0) return fork_failed();
  if (pid == 0) {
    flush_step("sync");
    flush_step(flush_command);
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
