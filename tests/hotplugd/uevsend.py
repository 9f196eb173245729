#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
"""uevsend.py: messages on the kernel's uevent netlink socket, in this network namespace.

  uevsend.py kernel [-n COUNT] MESSAGE   the kernel broadcasts MESSAGE to the group, from
                                         port 0, with "SEQNUM=N" added (a process with
                                         CAP_SYS_ADMIN over the namespace may ask it to)
  uevsend.py group [-n COUNT] MESSAGE    MESSAGE sent to the group by this process
  uevsend.py port [-n COUNT] PORT MESSAGE
                                         MESSAGE sent by this process to the socket PORT
  uevsend.py listeners                   the ports bound to the group, with the bytes
                                         queued for each and the messages the kernel
                                         dropped for it: "PORT QUEUED DROPS"
  uevsend.py seqnums                     a listener of its own on the group, with room
                                         for every message: says "ready PORT" once bound,
                                         then the SEQNUM of each message it hears, one
                                         a line, until SIGTERM (status 1 if the kernel
                                         dropped any for it)

MESSAGE takes Python's escapes: \\0 for a NUL, \\xHH, \\\\. Says "sent N from port P" once
the kernel has taken them (for "kernel", once it has answered each), or the error, with
status 1. "-t SECONDS" in place of "-n COUNT" sends for that long: a stream, which
SIGTERM ends too."""
import codecs
import os
import signal
import socket
import struct
import sys
import time

NETLINK_KOBJECT_UEVENT = 15
NLMSG_MIN_TYPE = 0x10
NLM_F_REQUEST, NLM_F_ACK = 1, 4
NLMSG_ERROR = 2


def message(text):
    return codecs.escape_decode(text.encode())[0]


def listeners():
    with open("/proc/net/netlink") as f:
        next(f)
        for line in f:
            cols = line.split()
            # sk Eth Pid Groups Rmem Wmem Dump Locks Drops Inode
            if int(cols[1]) == NETLINK_KOBJECT_UEVENT and int(cols[2]) != 0 and int(cols[3], 16) & 1:
                print(cols[2], cols[4], cols[8])


def send(kind, args):
    s = socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, NETLINK_KOBJECT_UEVENT)
    s.bind((0, 0))
    port = s.getsockname()[0]
    count, until = 1, None
    if args[0] == "-n":
        count = int(args[1])
        args = args[2:]
    elif args[0] == "-t":
        count, until = 1 << 62, time.monotonic() + float(args[1])
        args = args[2:]
    try:
        if kind == "kernel":
            body = message(args[0])
            for seq in range(count):
                if until is not None and time.monotonic() >= until:
                    count = seq
                    break
                s.sendto(struct.pack("=IHHII", 16 + len(body), NLMSG_MIN_TYPE, NLM_F_REQUEST | NLM_F_ACK, seq, port) + body,
                         (0, 0))
                # The answer comes once the broadcast is done: an error of 0.
                answer = s.recv(65536)
                kind_, = struct.unpack_from("=H", answer, 4)
                error, = struct.unpack_from("=i", answer, 16)
                if kind_ != NLMSG_ERROR or error != 0:
                    raise OSError(-error, "the kernel refused: " + os.strerror(-error))
        elif kind == "group":
            for _ in range(count):
                s.sendto(message(args[0]), (0, 1))
        elif kind == "port":
            for _ in range(count):
                s.sendto(message(args[1]), (int(args[0]), 0))
    except OSError as e:
        print("error:", e.strerror or e)
        return 1
    print("sent", count, "from port", port)
    return 0


def seqnums():
    s = socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, NETLINK_KOBJECT_UEVENT)
    s.setsockopt(socket.SOL_SOCKET, 33, 64 << 20)  # SO_RCVBUFFORCE
    s.bind((0, 1))
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    print("ready", s.getsockname()[0], flush=True)
    s.settimeout(0.05)
    ending = False
    while True:
        # Once SIGTERM came, what is queued is taken, then it ends.
        if not ending and signal.SIGTERM in signal.sigpending():
            ending = True
            s.setblocking(False)
        try:
            msg = s.recv(65536)
        except (socket.timeout, BlockingIOError):
            if ending:
                return 0
            continue
        except OSError as e:
            print("error:", e.strerror, flush=True)
            return 1
        for var in msg.split(b"\0"):
            if var.startswith(b"SEQNUM="):
                print(var[7:].decode(), flush=True)


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "listeners":
        listeners()
        return 0
    if len(sys.argv) >= 2 and sys.argv[1] == "seqnums":
        return seqnums()
    if len(sys.argv) >= 3 and sys.argv[1] in ("kernel", "group", "port"):
        return send(sys.argv[1], sys.argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


sys.exit(main())
