# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# For the tests that interrupt the project's machinery (vmdev, kernel.sh, fetch-debs,
# the demonstrations, the booted test) at a chosen point: a private copy of the tree,
# stand-ins for the host tools (tests/lib/standin) first on PATH, and a run started
# as a terminal starts a command, so that a signal reaches it as Ctrl-C or SIGTERM
# would. Sourced after testlib.sh. Nothing here touches the real kernel cache or the
# real build's state: the cache is $TESTDIR/cache, the tree $TESTDIR/src.
#
#   standins NAME...        puts the stand-ins for these tools first on PATH
#   private_tree DIR...     copies these folders of the source tree into $SRC
#   guest_inputs            what vmdev needs beside the tree: the guest's packages (as
#                           fetch-debs leaves them), a C library, a release tarball
#                           ($TARBALL), a build folder ($BUILD), and the kernel, made by
#                           the tree's kernel.sh with stand-ins into the private cache
#   block POINT... / unblock POINT...   the stand-ins stop at these points, or not
#   mark POINT...           the stand-ins only say when they are there
#   start NAME CMD...       runs CMD in the background as a terminal's job (a process
#                           group of its own, SIGINT and SIGQUIT at their defaults),
#                           output in $TESTDIR/NAME.out and .err
#   await POINT             waits (120 s at most) until a stand-in says it is there
#   interrupt INT|TERM|KILL Ctrl-C (SIGINT to the whole group, as a terminal sends
#                           it), SIGTERM to the command alone, or SIGKILL to it alone
#   ended                   waits for the command; its status in $STATUS
#   go POINT                tells the stand-in waiting there to go on
#   nothing_running NAME    passes when no stand-in is alive (their shared lock is free)
#                           and no process names the test's folder

# The stand-ins' folder is in the tree: the simulated device sees the tree.
SRC=$TESTDIR/src STANDIN=$TESTDIR/src/.standin
export STANDIN STANDIN_PATH=$PATH XDG_CACHE_HOME=$TESTDIR/cache
mkdir -p "$STANDIN" "$TESTDIR/bin" "$SRC" "$XDG_CACHE_HOME"
: > "$STANDIN/alive"
: > "$STANDIN/log"
mkfifo "$STANDIN/ready"
exec {hh_ready}<> "$STANDIN/ready"
export PATH=$TESTDIR/bin:$PATH

standins() {
  local n
  for n in "$@"; do ln -sfn "$HH_SOURCE/tests/lib/standin" "$TESTDIR/bin/$n"; done
}

private_tree() {
  local d
  for d in "$@"; do cp -r "$HH_SOURCE/$d" "$SRC/"; done
}

guest_inputs() {
  local d=$SRC/build/vmdev-debs/armel f
  mkdir -p "$d/bin" "$d/usr/sbin" "$d/lib/arm-linux-gnueabi"
  for f in bin/busybox usr/sbin/{ubiattach,ubimkvol,ubiblock,ubiupdatevol,ubinfo,ubirmvol} \
           lib/arm-linux-gnueabi/{ld-linux.so.3,libc.so.6}; do
    echo "$f 1" > "$d/$f"
    chmod +x "$d/$f"
  done
  echo "bookworm armel busybox-static=1 mtd-utils=1" > "$d/.debs"
  LIBC=$SRC/build/sysroot/usr/arm-linux-gnueabi/lib
  mkdir -p "$LIBC"
  for f in ld-linux.so.3 libc.so.6 libm.so.6; do echo "$f" > "$LIBC/$f"; done
  mkdir -p "$TESTDIR/release/usr/bin"
  echo hello > "$TESTDIR/release/usr/bin/hello"
  TARBALL=$TESTDIR/release.tar.gz
  tar -C "$TESTDIR/release" -czf "$TARBALL" usr
  cp "$TARBALL" "$STANDIN/release.tar.gz"
  BUILD=$TESTDIR/build
  mkdir -p "$BUILD"
  standins make apt-get dpkg-deb dtc
  bash "$SRC/vmdev/kernel.sh" > "$TESTDIR/kernel.dir" 2> "$TESTDIR/kernel.err" ||
    { fail "the kernel made with stand-ins"; cat "$TESTDIR/kernel.err"; }
}

block() { local p; for p in "$@"; do : > "$STANDIN/block.$p"; done; }
unblock() { local p; for p in "$@"; do rm -f "$STANDIN/block.$p" "$STANDIN/mark.$p"; done; }
mark() { local p; for p in "$@"; do : > "$STANDIN/mark.$p"; done; }

start() {
  RUN=$1
  shift
  env --default-signal=INT,QUIT setsid "$@" > "$TESTDIR/$RUN.out" 2> "$TESTDIR/$RUN.err" < /dev/null &
  PID=$!
}

await() {
  local said=""
  read -r -t 120 -u "$hh_ready" said || true
  if [ "$said" = "$1" ]; then pass "$RUN: reached $1"
  else fail "$RUN: reached $1 (a stand-in said '$said')"; sed 's/^/    /' "$TESTDIR/$RUN.err"; fi
}

interrupt() {
  case $1 in
    INT) kill -INT -- "-$PID" ;;
    *) kill "-$1" "$PID" ;;
  esac
}

ended() { STATUS=0; { wait "$PID"; } 2> /dev/null || STATUS=$?; }

# The pipe opened both ways: a stand-in that is gone cannot hold the test.
go() { local fd; exec {fd}<> "$STANDIN/go.$1"; echo go >&"$fd"; exec {fd}>&-; }

# all_ended: waits (120 s at most) until the stand-ins left behind by a command that
# was killed outright have ended.
all_ended() { PATH=$STANDIN_PATH flock -w 120 -x "$STANDIN/alive" true || fail "stand-ins still running after 120 s"; }

# left: the processes still alive that name the test's folder (a sandbox, its log).
left() { ps -eo pid=,stat=,args= | D=$TESTDIR awk 'index($0, ENVIRON["D"]) && $2 !~ /^Z/'; }

nothing_running() {
  if PATH=$STANDIN_PATH flock -n -x "$STANDIN/alive" true && [ -z "$(left)" ]; then pass "$1: nothing left running"
  else fail "$1: nothing left running"; left | sed 's/^/    /'; fi
}
