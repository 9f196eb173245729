// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
/*
 * uevsend PORT: sends, from user space, a message in the kernel's uevent format that
 * would have the agent run the attach script (gadget, add, SEQNUM 999999), to the uevent
 * netlink socket of port PORT, or with PORT 0 to the kernel's multicast group. A
 * listener that believes it starts the agent; one that trusts only the kernel does not.
 */
#include <linux/netlink.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	static const char message[] = "add@/kernel/gadget/usb0\0ACTION=add\0DEVPATH=/kernel/gadget/usb0\0"
				      "SUBSYSTEM=gadget\0SEQNUM=999999";
	if (argc != 2) {
		fprintf(stderr, "usage: uevsend PORT\n");
		return 2;
	}
	int fd = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_KOBJECT_UEVENT);
	struct sockaddr_nl to = { .nl_family = AF_NETLINK, .nl_pid = (unsigned)atoi(argv[1]) };
	if (to.nl_pid == 0)
		to.nl_groups = 1;
	if (fd < 0 || sendto(fd, message, sizeof message, 0, (struct sockaddr *)&to, sizeof to) < 0) {
		perror("uevsend");
		return 1;
	}
	return 0;
}
