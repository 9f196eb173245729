// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * bystander [SECONDS]: a process that SIGQUIT ends, as a program the device started
 * would be. A shell script's background command inherits SIGQUIT ignored, so a plain
 * "sleep &" cannot stand for one: this puts the default action back, then sleeps.
 */
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	signal(SIGQUIT, SIG_DFL);
	sleep(argc > 1 ? atoi(argv[1]) : 30);
	return 0;
}
