// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * bystander [SECONDS [READY]]: a process that SIGQUIT ends, as a program the device
 * started would be. A shell script's background command inherits SIGQUIT ignored, so a
 * plain "sleep &" cannot stand for one: this puts the default action back, then creates
 * the file READY (if given) with the line "ready", so that a test knows the signal now ends it, then sleeps.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	signal(SIGQUIT, SIG_DFL);
	if (argc > 2) {
		int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (fd < 0 || write(fd, "ready\n", 6) != 6)
			return 2;
		close(fd);
	}
	sleep(argc > 1 ? atoi(argv[1]) : 30);
	return 0;
}
