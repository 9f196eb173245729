// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * fbreq NODE REQUEST [WORD...|bad]: one control request on a device node, as a
 * driver's caller makes it, for the tests of the stand-in drivers. REQUEST is a
 * number (0x... allowed); the words are the argument record, "bad" hands the driver
 * an address no process owns. Prints the result, errno's name, and the record after.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>

static const char *name(int e)
{
	switch (e) {
	case ENOTTY: return "ENOTTY";
	case EFAULT: return "EFAULT";
	case EAGAIN: return "EAGAIN";
	case EINVAL: return "EINVAL";
	default: return strerror(e);
	}
}

int main(int argc, char **argv)
{
	if (argc < 3) {
		fputs("usage: fbreq NODE REQUEST [WORD...|bad]\n", stderr);
		return 2;
	}
	int fd = open(argv[1], O_RDWR);
	if (fd < 0) {
		perror(argv[1]);
		return 1;
	}
	unsigned long req = strtoul(argv[2], NULL, 0);
	unsigned int words[16] = {0};
	int n = 0;
	void *arg = words;
	if (argc > 3 && strcmp(argv[3], "bad") == 0)
		arg = (void *)16;
	else
		for (int i = 3; i < argc && n < 16; i++)
			words[n++] = strtoul(argv[i], NULL, 0);
	int ret = ioctl(fd, req, arg);
	if (ret < 0)
		printf("-1 %s", name(errno));
	else
		printf("%d", ret);
	if (ret >= 0 && arg == words && (req >> 30) == 2)
		printf(" %u", words[0]);
	putchar('\n');
	return 0;
}
