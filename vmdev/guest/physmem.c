// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * physmem read ADDR LEN > FILE | physmem write ADDR < FILE
 * physmem fill ADDR LEN BYTE | physmem class ADDR LEN
 * Physical memory through /dev/mem, for the host to see and set what the display
 * memory and the reserved blocks hold. It maps, as the deliverables do: the kernel
 * refuses plain reads of /dev/mem in the reserved memory. "fill" sets LEN bytes to
 * BYTE; "class" prints "all 0xNN" when the LEN bytes all hold NN, else "mixed" (megabytes
 * that a shell would take seconds to pipe through tr on the emulated core).
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	const char *op = argc > 2 ? argv[1] : "";
	int writing = argc == 3 && strcmp(op, "write") == 0;
	int filling = argc == 5 && strcmp(op, "fill") == 0;
	int classing = argc == 4 && strcmp(op, "class") == 0;
	if (!writing && !filling && !classing && !(argc == 4 && strcmp(op, "read") == 0)) {
		fputs("usage: physmem read ADDR LEN | physmem write ADDR < DATA\n"
		      "       physmem fill ADDR LEN BYTE | physmem class ADDR LEN\n", stderr);
		return 2;
	}
	unsigned long addr = strtoul(argv[2], NULL, 0);
	unsigned long page = addr & ~4095UL, skip = addr - page;
	static char data[16 << 20];
	size_t len;
	if (writing) {
		len = 0;
		ssize_t n;
		while (len < sizeof(data) && (n = read(0, data + len, sizeof(data) - len)) > 0)
			len += n;
	} else {
		len = strtoul(argv[3], NULL, 0);
	}
	int fd = open("/dev/mem", O_RDWR | O_SYNC);
	char *m = fd < 0 ? MAP_FAILED
	                 : mmap(NULL, skip + len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, page);
	if (m == MAP_FAILED) {
		perror("physmem: /dev/mem");
		return 1;
	}
	if (writing) {
		memcpy(m + skip, data, len);
		return 0;
	}
	if (filling) {
		memset(m + skip, (int)strtoul(argv[4], NULL, 0), len);
		return 0;
	}
	if (classing) {
		unsigned char *b = (unsigned char *)m + skip;
		size_t i = 1;
		while (i < len && b[i] == b[0])
			i++;
		if (len && i == len)
			printf("all 0x%02x\n", b[0]);
		else
			puts("mixed");
		return 0;
	}
	for (size_t done = 0; done < len;) {
		ssize_t n = write(1, m + skip + done, len - done);
		if (n <= 0)
			return 1;
		done += n;
	}
	return 0;
}
