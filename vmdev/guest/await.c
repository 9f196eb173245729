// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * await [-t SECONDS] [-n COUNT] [-f FILE] PATTERN: waits until COUNT lines (default 1)
 * of FILE (the stand-in drivers' journal by default) match the basic regular expression
 * PATTERN: a script's handshake with what it started, or with what the kernel started
 * for it. Past the bound (default 30 s) it names what it missed, with the file's last
 * lines, and ends with status 1.
 * It reads the file every 20 ms in this one process: a wait in a shell loop forks a
 * grep each time, which on the emulated board costs more than what it waits for.
 * A broadcast SIGQUIT that arrives while we wait must not end the wait.
 */
#include <fcntl.h>
#include <regex.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char *text;
static size_t length, room;

// slurp: the file's whole content in text (empty when it cannot be read).
static void slurp(const char *file)
{
	length = 0;
	int fd = open(file, O_RDONLY);
	if (fd < 0)
		return;
	for (;;) {
		if (room - length < 4096) {
			char *more = realloc(text, room * 2 + 4096);
			if (!more)
				break;
			text = more;
			room = room * 2 + 4096;
		}
		ssize_t n = read(fd, text + length, room - length - 1);
		if (n <= 0)
			break;
		length += n;
	}
	close(fd);
}

// matching: how many lines of text match (the last one may lack its line feed).
static long matching(regex_t *re)
{
	long count = 0;
	char *line = text, *end = text + length;
	while (line < end) {
		char *lf = memchr(line, '\n', end - line);
		char *stop = lf ? lf : end;
		char kept = *stop;
		*stop = 0;
		if (regexec(re, line, 0, NULL, 0) == 0)
			count++;
		*stop = kept;
		line = stop + 1;
	}
	return count;
}

static void ignore(int sig) { (void)sig; }

int main(int argc, char **argv)
{
	long secs = 30, count = 1;
	const char *file = "/dev/standin";
	int opt;
	while ((opt = getopt(argc, argv, "+t:n:f:")) != -1) {
		switch (opt) {
		case 't': secs = atol(optarg); break;
		case 'n': count = atol(optarg); break;
		case 'f': file = optarg; break;
		default: optind = argc + 1;
		}
	}
	regex_t re;
	if (optind != argc - 1 || regcomp(&re, argv[optind], REG_NOSUB) != 0) {
		fprintf(stderr, "usage: await [-t SECONDS] [-n COUNT] [-f FILE] PATTERN\n");
		return 2;
	}
	// Caught, not ignored: what a caller starts after us keeps the default action.
	struct sigaction sa = { .sa_handler = ignore };
	sigaction(SIGQUIT, &sa, NULL);
	struct timespec now, until, tick = { 0, 20000000 };
	clock_gettime(CLOCK_MONOTONIC, &until);
	until.tv_sec += secs;
	for (;;) {
		slurp(file);
		if (matching(&re) >= count)
			return 0;
		clock_gettime(CLOCK_MONOTONIC, &now);
		if (now.tv_sec > until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec))
			break;
		nanosleep(&tick, NULL);
	}
	fprintf(stderr, "await: fewer than %ld line(s) matching '%s' in %s after %ld s; its last lines:\n",
		count, argv[optind], file, secs);
	if (!text)
		return 1;
	// The last ten lines, each indented.
	char *from = text + length;
	if (from > text && from[-1] == '\n')
		from--;
	for (int lines = 0; from > text; from--)
		if (from[-1] == '\n' && ++lines == 10)
			break;
	for (char *line = from; line < text + length;) {
		char *lf = memchr(line, '\n', text + length - line);
		int n = lf ? lf - line : (int)(text + length - line);
		fprintf(stderr, "  %.*s\n", n, line);
		line += n + 1;
	}
	return 1;
}
