# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# reap COMMAND [ARG...]: runs COMMAND as a child subreaper, so that the processes it
# leaves behind (an agent's forked child) end here too. Prints "agent STATUS" for
# COMMAND, then "orphan STATUS" for each process it left behind, in the order they
# ended; STATUS is "exit N" or "signal N".
import ctypes
import os
import signal
import sys

PR_SET_CHILD_SUBREAPER = 36

# Caught, not ignored: COMMAND gets the default action back when it starts.
signal.signal(signal.SIGQUIT, lambda *_: None)
if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
    sys.exit("reap: prctl: " + os.strerror(ctypes.get_errno()))

agent = os.fork()
if agent == 0:
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.execvp(sys.argv[1], sys.argv[1:])

def status(st):
    return f"signal {os.WTERMSIG(st)}" if os.WIFSIGNALED(st) else f"exit {os.WEXITSTATUS(st)}"

first, orphans = None, []
while True:
    try:
        pid, st = os.waitpid(-1, 0)
    except ChildProcessError:
        break
    if pid == agent:
        first = "agent " + status(st)
    else:
        orphans.append("orphan " + status(st))
print("\n".join([first] + orphans))
