// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// hotprobe: put in the hotplug agent's place, it journals what the kernel gave it:
//   probe [ARG...] fds=0:closed,1:closed,2:closed ACTION=... SUBSYSTEM=... DEVPATH=...
//         SEQNUM=... HOME=... PATH=... at SECONDS.NANOSECONDS
// The descriptors are looked at before anything is opened.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	static const char *const vars[] = { "ACTION", "SUBSYSTEM", "DEVPATH", "SEQNUM", "HOME", "PATH" };
	int open_fd[3];
	struct timespec now;
	char line[1024];
	int n, fd;

	clock_gettime(CLOCK_REALTIME, &now);
	for (int i = 0; i < 3; i++)
		open_fd[i] = fcntl(i, F_GETFD) != -1;
	n = snprintf(line, sizeof line, "probe [");
	for (int i = 1; i < argc; i++)
		n += snprintf(line + n, sizeof line - n, "%s%s", i > 1 ? " " : "", argv[i]);
	n += snprintf(line + n, sizeof line - n, "] fds=0:%s,1:%s,2:%s", open_fd[0] ? "open" : "closed",
		      open_fd[1] ? "open" : "closed", open_fd[2] ? "open" : "closed");
	for (unsigned i = 0; i < sizeof vars / sizeof vars[0]; i++) {
		const char *v = getenv(vars[i]);
		n += snprintf(line + n, sizeof line - n, " %s=%s", vars[i], v ? v : "(unset)");
	}
	n += snprintf(line + n, sizeof line - n, " at %lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
	// Events before the stand-in driver is loaded have no journal to go to.
	fd = open("/dev/standin", O_WRONLY | O_APPEND);
	if (fd < 0)
		return 0;
	if (write(fd, line, strlen(line)) < 0)
		return 1;
	return 0;
}
