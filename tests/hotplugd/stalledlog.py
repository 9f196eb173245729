#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
"""stalledlog.py [--stream|--keep] PATH: a system log on PATH in place of whatever was mounted or
lay there, which reads nothing: a log daemon that is stalled, its queue soon full.

Says "ready" once bound. On SIGUSR1 it takes what was queued and comes back as a log
daemon that restarts does, on a new socket at PATH, which it reads: "restarted". On
SIGTERM it takes what is queued and ends. Each message it takes is printed on a line of
its own, without its trailing line feed.

--stream: a stream socket (lines ended by a NUL, as syslog(3) sends them there), read
from the start.

--keep: on SIGUSR1 the old socket is kept open, never read, beside the new one (a log
daemon whose old socket lives on)."""
import ctypes
import os
import select
import signal
import socket
import sys


kept = []


def bind(path, kind):
    s = socket.socket(socket.AF_UNIX, kind)
    s.bind(path)
    os.chmod(path, 0o666)
    if kind == socket.SOCK_STREAM:
        s.listen(8)
    return s


def take(s):
    """What is queued on the datagram socket S, printed."""
    s.setblocking(False)
    while True:
        try:
            print(s.recv(4096).decode(errors="replace").rstrip("\n"), flush=True)
        except BlockingIOError:
            return


def read_stream(s):
    """Lines of every connection until SIGTERM."""
    conns, parts = [], {}
    while signal.SIGTERM not in signal.sigpending():
        ready, _, _ = select.select([s] + conns, [], [], 0.05)
        for r in ready:
            if r is s:
                c, _ = s.accept()
                conns.append(c)
                parts[c] = b""
                continue
            data = r.recv(4096)
            if not data:
                conns.remove(r)
                continue
            *lines, parts[r] = (parts[r] + data).split(b"\0")
            for line in lines:
                print(line.decode(errors="replace").rstrip("\n"), flush=True)


def main():
    stream = sys.argv[1:2] == ["--stream"]
    keep = sys.argv[1:2] == ["--keep"]
    if len(sys.argv) != 2 + (stream or keep):
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[-1]
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1, signal.SIGTERM})
    ctypes.CDLL(None, use_errno=True).umount2(path.encode(), 2)  # MNT_DETACH; none is fine
    if os.path.lexists(path):
        os.unlink(path)
    if stream:
        s = bind(path, socket.SOCK_STREAM)
        print("ready", flush=True)
        read_stream(s)
        return 0
    s = bind(path, socket.SOCK_DGRAM)
    print("ready", flush=True)
    if signal.sigwait({signal.SIGUSR1, signal.SIGTERM}) == signal.SIGTERM:
        take(s)
        return 0
    if keep:
        kept.append(s)  # open as long as the process lives
    else:
        take(s)
        s.close()
    os.unlink(path)
    s = bind(path, socket.SOCK_DGRAM)
    print("restarted", flush=True)
    s.settimeout(0.05)
    while signal.SIGTERM not in signal.sigpending():
        try:
            print(s.recv(4096).decode(errors="replace").rstrip("\n"), flush=True)
        except socket.timeout:
            pass
    take(s)
    return 0


sys.exit(main())
