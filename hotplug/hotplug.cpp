// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// hotplug SUBSYSTEM, with ACTION in the environment: the agent the kernel runs for
// each hotplug event. The selected handler's result is the exit status.
#include <syslog.h>

#include "gadget.h"
#include "power_off.h"
#include "stdfds.h"
#include "util.h"

static constexpr subsystem_entry main_subsystem[] = {
    {"gadget", gadget_handler},
    {"power_off", power_off_handler},
    {nullptr, nullptr},
};

int main(int argc, char** argv) {
  // Before the log's socket is opened; the scripts inherit them too.
  hold_standard_fds();
  if (argc != 2) {
    syslog(LOG_INFO, ".....error.........");
    return 1;
  }
  return call_subsystem(argv[1], main_subsystem);
}
