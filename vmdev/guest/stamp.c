// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * stamp [-w PID] TEXT: journals "TEXT at SECONDS.NANOSECONDS" in the stand-in drivers'
 * journal, on the clock the stand-in hardware stamps its events with. With -w, when
 * process PID has ended: it returns once it watches, so a caller that runs it while PID
 * lives cannot miss the end. The watcher leaves the caller's session and outlives the
 * power key's broadcast.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

static int journal(const char *text)
{
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	int fd = open("/dev/standin", O_WRONLY | O_APPEND);
	if (fd < 0)
		return 1;
	return dprintf(fd, "%s at %lld.%09ld\n", text, (long long)now.tv_sec, now.tv_nsec) < 0;
}

int main(int argc, char **argv)
{
	if (argc == 2)
		return journal(argv[1]);
	if (argc != 4 || strcmp(argv[1], "-w") != 0) {
		fprintf(stderr, "usage: stamp [-w PID] TEXT\n");
		return 2;
	}
	int pidfd = syscall(SYS_pidfd_open, atoi(argv[2]), 0);
	if (pidfd < 0) {
		perror("stamp: pidfd_open");
		return 1;
	}
	signal(SIGQUIT, SIG_IGN);
	pid_t watcher = fork();
	if (watcher != 0)
		return watcher < 0;
	setsid();
	for (int fd = 0; fd < 3; fd++)
		close(fd);
	struct pollfd p = { .fd = pidfd, .events = POLLIN };
	while (poll(&p, 1, -1) < 0 && errno == EINTR)
		;
	return journal(argv[3]);
}
