// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * hotwatch: named as the kernel's uevent helper (/proc/sys/kernel/hotplug), it becomes
 * /sbin/hotplug in the process the kernel started, and leaves a watcher behind that
 * journals the agent's end:
 *   agent end SEQNUM=N
 * so that a test can wait for a record of each event's agent, not for a moment when
 * none happens to run. The agent keeps what the kernel gave it: the process, the
 * subsystem argument, the environment, descriptors 0-2 closed, default signal actions.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

int main(int argc, char **argv)
{
	const char *seqnum = getenv("SEQNUM");
	/* Readable once this process, the agent to be, has ended. Close-on-exec, and
	 * moved above the standard three, which the agent must find closed. */
	int pidfd = syscall(SYS_pidfd_open, getpid(), 0);
	if (pidfd >= 0 && pidfd < 3) {
		int high = fcntl(pidfd, F_DUPFD_CLOEXEC, 3);
		close(pidfd);
		pidfd = high;
	}
	if (pidfd >= 0) {
		/* The watcher outlives the power key's broadcast; the agent gets the default
		 * action back before it starts. */
		signal(SIGQUIT, SIG_IGN);
		if (fork() == 0) {
			struct pollfd p = { .fd = pidfd, .events = POLLIN };
			while (poll(&p, 1, -1) < 0 && errno == EINTR)
				;
			int fd = open("/dev/standin", O_WRONLY | O_APPEND);
			if (fd >= 0)
				dprintf(fd, "agent end SEQNUM=%s\n", seqnum ? seqnum : "(unset)");
			_exit(0);
		}
		signal(SIGQUIT, SIG_DFL);
		close(pidfd);
	}
	(void)argc;
	argv[0] = "/sbin/hotplug";
	execv("/sbin/hotplug", argv);
	return 127;
}
