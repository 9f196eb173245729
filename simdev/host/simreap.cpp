// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// simreap COMMAND [ARG...]: runs COMMAND as a child subreaper, so that the processes it
// leaves behind (an agent's forked child) end here too. Prints "agent STATUS" for
// COMMAND, then "orphan STATUS" for each process it left behind, in the order they
// ended; STATUS is "exit N" or "signal N". A program of the build machine: a case starts
// it for every run of the agent.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

static void ignore(int) {}

static void say(const char* who, int status) {
  if (WIFSIGNALED(status)) printf("%s signal %d\n", who, WTERMSIG(status));
  else printf("%s exit %d\n", who, WEXITSTATUS(status));
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: simreap COMMAND [ARG...]\n");
    return 2;
  }
  // Caught, not ignored: the broadcast of the power key must not end the reaper, and
  // COMMAND gets the default action back when it starts.
  signal(SIGQUIT, ignore);
  if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
    fprintf(stderr, "simreap: prctl: %s\n", strerror(errno));
    return 1;
  }
  pid_t agent = fork();
  if (agent < 0) {
    fprintf(stderr, "simreap: fork: %s\n", strerror(errno));
    return 1;
  }
  if (agent == 0) {
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[1], argv + 1);
    fprintf(stderr, "simreap: %s: %s\n", argv[1], strerror(errno));
    _exit(127);
  }
  // The agent's line first, whenever it ends: orphans that end before it wait here.
  static int orphans[4096];
  int n = 0, agent_status = -1, status;
  for (pid_t pid; (pid = waitpid(-1, &status, 0)) != -1 || errno == EINTR;) {
    if (pid == agent) agent_status = status;
    else if (pid > 0 && n < 4096) orphans[n++] = status;
  }
  if (agent_status != -1) say("agent", agent_status);
  for (int i = 0; i < n; i++) say("orphan", orphans[i]);
  return 0;
}
