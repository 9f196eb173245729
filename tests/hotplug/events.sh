# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The agent's events, one row each, read by every harness: the sandbox's test
# (tests/hotplug/agent.sh) runs the agent with the row's subsystem and ACTION, the booted
# device's (tests/vmdev/hotplug.sh) has the stand-in hardware raise it, and the kernel or
# the listener start the agent. A new event's case is one row; the booted device makes
# the stand-ins the row names: a raise file /sys/kernel/SUBSYSTEM/NAME/uevent that its
# module lacks, and the recorder in the place of each program the row starts by path.
# What a row cannot carry: hardware with a state of its own (a cable that is in or out,
# a battery level) is an attribute in vmdev/modules/standin.c and a line of its table in
# vmdev/README.md; a program that does more than record its start (the USB application
# the agent ends) is a stand-in of its own in vmdev/guest and in simdev; and the
# sandbox's stand-in programs are listed in simdev/simdev.
#
# name | SUBSYSTEM | ACTION | how the stand-in hardware raises it: FILE VALUE |
# DEVPATH the kernel gives (a pattern) | the agent's exit status | its child's ("-": no
# child) | what it starts, in order, ";" between | its log lines, ";" between
#
# What it starts: a program by path with its arguments; "sync", run by name; "kill -1
# SIGQUIT", the broadcast; "kill -9 tethermode.vxe", the pipeline that ends the USB
# application. Each harness turns these into the records its stand-ins leave.
EVENTS='cable plugged|gadget|add|/sys/kernel/gadget/usb0/cable 1|/kernel/gadget/usb0|1|0|/etc/hotplug/linkup.sh|gadget_add++++++++++++++call\n
cable pulled|gadget|remove|/sys/kernel/gadget/usb0/cable 0|/kernel/gadget/usb0|0|0|kill -9 tethermode.vxe;/etc/hotplug/linkdown.sh|gadget_remove++++++++++++++call\n
battery low|power_off|remove|/sys/kernel/power_off/request/battery 5|/kernel/power_off/request|1|1|sync;/usr/velmo/blkdrain /dev/ubiblock0|
power key|power_off|change|/sys/kernel/power_off/request/key 1|/kernel/power_off/request|1|1|kill -1 SIGQUIT;sync;/usr/velmo/blkdrain /dev/ubiblock0|
a memory device|mem|change|/sys/devices/virtual/mem/null/uevent change|/devices/virtual/mem/null|1|-||
a module|module|change|/sys/module/standin/uevent change|/module/standin|1|-||
a block device|block|change|/sys/block/mmcblk0/uevent change|/devices/*/block/mmcblk0|1|-||'

# The log lines are written as the log shows them (a line feed the agent logs is "\n",
# two characters), and every harness takes them from here.

# The agent's log lines that no row's event logs, as the log shows them.
LOG_USAGE='.....error.........'             # not one argument
LOG_NO_SCRIPT='.....error debug..........'  # a script that cannot be started
LOG_FORK='fork failed.'                     # a refused fork

# event_rows: the rows, one a line.
event_rows() { printf '%s\n' "$EVENTS"; }

# EVENT_FIELDS, event_read ROW: the one reader of a row. It sets the variables named in
# EVENT_FIELDS, in the row's order (the caller's own after local "${EVENT_FIELDS[@]}").
EVENT_FIELDS=(name subsystem action raise devpath status child starts logs)
event_read() { IFS='|' read -r "${EVENT_FIELDS[@]}" <<< "$1"; }

# event_starts STARTS: what a row starts, one a line, the program first, so that
# "read -r prog args" takes it apart. (Builtins only here: the harnesses call these for
# every event of a burst, and a process costs milliseconds on the build machine.)
event_starts() { [ -z "$1" ] || printf '%s\n' "${1//;/$'\n'}"; }
# event_logs LOGS: a row's log lines, as the log shows them, into the array LOG_LINES
# (the caller's own after local -a LOG_LINES).
event_logs() { LOG_LINES=(); [ -z "$1" ] || IFS=';' read -ra LOG_LINES <<< "$1"; }

# EVENT_ROW[NAME], event_row NAME: the row of that name.
declare -gA EVENT_ROW
event_index() {
  local "${EVENT_FIELDS[@]}" row
  while IFS= read -r row; do event_read "$row"; EVENT_ROW[$name]=$row; done <<< "$EVENTS"
}
event_index
event_row() { [ -z "${EVENT_ROW[$1]-}" ] || printf '%s\n' "${EVENT_ROW[$1]}"; }
