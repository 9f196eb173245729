// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * hotwatch: bind-mounted over /sbin/hotplug, with the real agent bind-mounted at
 * /vmdev/agent, it becomes the agent in the process the kernel (or the listener)
 * started, once stamp watches that process for its end:
 *   agent end SEQNUM=N at SECONDS.NANOSECONDS
 * so that a test can wait for a record of each event's agent, not for a moment when
 * none happens to run. The agent keeps what it was given: the process, its name and
 * argument, the environment, descriptors 0-2 closed, default signal actions.
 */
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	const char *seqnum = getenv("SEQNUM");
	char pid[16], text[64];
	snprintf(pid, sizeof pid, "%d", (int)getpid());
	snprintf(text, sizeof text, "agent end SEQNUM=%s", seqnum ? seqnum : "(unset)");
	pid_t w = fork();
	if (w == 0) {
		execl("/usr/bin/stamp", "stamp", "-w", pid, text, (char *)0);
		_exit(127);
	}
	if (w > 0)
		waitpid(w, NULL, 0);
	(void)argc;
	argv[0] = "/sbin/hotplug";
	execv("/vmdev/agent", argv);
	return 127;
}
