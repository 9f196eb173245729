// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The daemon's lines to the system log, in the form syslog(3) gives them
// ("<PRI>Mmm dd hh:mm:ss IDENT[PID]: TEXT"), written to /dev/log without ever waiting:
// a log daemon that is stalled, gone or restarting must not hold up the next event.
// A line the log cannot take at once is dropped and counted; the next line that gets
// through says how many were.
#pragma once

// IDENT and FACILITY (LOG_DAEMON, say) for the lines to come; connects when first needed.
void log_start(const char* ident, int facility);
// One line at PRIORITY (LOG_ERR...); %m is errno's text.
__attribute__((format(printf, 2, 3))) void log_line(int priority, const char* format, ...);
