// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * nop: ends at once with status 0, with no C library to start: put in the agent's place
 * where hundreds of agents run and only their start counts (a start of busybox costs
 * the emulated board three times as much).
 */
void _start(void)
{
	__asm__ volatile("mov r0, #0\n\tmov r7, #1\n\tsvc #0");
}
