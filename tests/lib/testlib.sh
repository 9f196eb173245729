# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Helpers for the shell tests, sourced by each. The build hands a test HH_BUILD,
# HH_SOURCE and SIMDEV; simdev.env adds SIMDEV_EMU (the emulator, empty on the host).
#
#   testing NAME COMMAND EXPECTED [INPUT]
#       runs COMMAND in a subshell, INPUT (a file; /dev/null without one) on its standard
#       input, and compares its standard output with EXPECTED (printf %b escapes, so "\n"
#       is a line feed).
#   sim [simdev options] run|sh ...
#       simdev on this build with the test's own state directory $STATE.
#   check NAME CONDITION-COMMAND...
#       passes when the command succeeds.
#   random_bytes COUNT [STREAM]
#       COUNT bytes made from the test's seed HH_SEED (and STREAM, so that two files
#       differ): random data that a failing run can make again, HH_SEED=... ctest ...
#   flip FILE POSITION
#       changes the byte at POSITION to another value (a byte overwritten with a fixed
#       value may already hold it).
#   finish
#       prints "N passed, N failed" and ends the test with status 1 on any failure,
#       naming the seed.
set -u
. "$HH_BUILD/simdev.env"
EMU=$SIMDEV_EMU
TESTDIR=$(mktemp -d "${TMPDIR:-/tmp}/hhtest.XXXXXX")
STATE=$TESTDIR/state
trap 'rm -rf "$TESTDIR"' EXIT
HH_PASS=0
HH_FAIL=0
HH_SEED=${HH_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}

random_bytes() {
  python3 -c 'import random, sys
sys.stdout.buffer.write(random.Random(sys.argv[1] + "/" + sys.argv[2]).randbytes(int(sys.argv[3])))' \
    "$HH_SEED" "${2:-}" "$1"
}

# The deliverables of another build (simdev's SIMDEV_DELIVERABLES: the musl preset's)
# print their C library's texts, where the tables give glibc's: what a case printed has
# glibc's text for the same error or option fault put in before it is compared (libc_texts). Their log
# lines have the library's default identity, none on musl, where glibc's is the program's
# name: journal gives them LOG_PROGRAM's (the program the test logs from, set by it).
# musl also ends every message with a line feed, so that one sent without cannot be told
# from one sent with: the expected log lines of LOG_PROGRAM ("log <P> NAME: TEXT", or
# "log TEXT" where the test took the identity off) get one where they have none.
HH_LIBC_TEXTS=""
if [ -n "${SIMDEV_DELIVERABLES:-}" ]; then
  HH_LIBC_TEXTS='s|: I/O error|: Input/output error|g; s|: Out of memory|: Cannot allocate memory|g
s|: No file descriptors available|: Too many open files|g
s|: unrecognized option: \(.\)$|: invalid option -- '"'\\1'"'|; s|: option requires an argument: \(.\)$|: option requires an argument -- '"'\\1'"'|'
fi
libc_texts() { sed "$HH_LIBC_TEXTS" "$@"; }
musl_log_lines() {
  local line out=""
  while IFS= read -r line; do
    case $line in
      "log <"*"> $LOG_PROGRAM: "*|log\ [!\<]*) [ "${line%\\n}" = "$line" ] && line="$line\\n" ;;
    esac
    out+="$line"$'\n'
  done <<< "$1"
  printf '%s' "${out%$'\n'}"
}

pass() { HH_PASS=$((HH_PASS + 1)); echo "PASS: $1"; }
fail() { HH_FAIL=$((HH_FAIL + 1)); echo "FAIL: $1"; }

# Two processes a case, not four (a process costs milliseconds on a paravirtualized
# build machine): the expected text is made by a builtin, and the input, when there is
# one, goes through a file of its own; without one, standard input is /dev/null, which
# nothing the case leaves behind shares with a later case.
testing() {
  local name=$1 cmd=$2 want got in=/dev/null
  printf -v want '%b' "$3"
  if [ -n "${4-}" ]; then in=$(mktemp "$TESTDIR/input.XXXXXX"); printf '%b' "$4" > "$in"; fi
  got=$( (eval "$cmd") < "$in"; echo x)
  got=${got%x}
  if [ "$got" != "$want" ] && [ -n "$HH_LIBC_TEXTS" ]; then
    got=$(printf '%s' "$got" | libc_texts; echo x)
    got=${got%x}
    [ -n "${LOG_PROGRAM:-}" ] && want=$(musl_log_lines "$want"; echo x) && want=${want%x}
  fi
  if [ "$got" = "$want" ]; then pass "$name"; else
    fail "$name"
    diff <(printf '%s' "$want") <(printf '%s' "$got") | sed 's/^/    /'
  fi
}

check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

flip() {
  local old
  old=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "\\$(printf %03o $((old ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}

sim() { "$SIMDEV" -b "$HH_BUILD" -s "$STATE" "$@"; }

# simdev's journal, without a shell for simdev itself (a process costs milliseconds on
# the build machine).
. "$HH_SOURCE/simdev/journal.sh"
journal() {
  if [ -n "$HH_LIBC_TEXTS" ] && [ -n "${LOG_PROGRAM:-}" ]; then
    journal_records "$STATE/journal" "$@" |
      sed "s/^\(log <[0-9]*>[A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]\{8\}\) : /\1 $LOG_PROGRAM: /"
  else
    journal_records "$STATE/journal" "$@"
  fi
}

# A sanitizer's report from inside the simulated device (see simdev) fails the test,
# whichever case it came from and wherever that case's standard error went.
finish() {
  local f
  for f in $(find "$TESTDIR" -path '*/sanitizer/*' -type f 2>/dev/null); do
    fail "sanitizer report $f"
    sed 's/^/    /' "$f"
  done
  [ "$HH_FAIL" -eq 0 ] || echo "seed: HH_SEED=$HH_SEED"
  echo "$HH_PASS passed, $HH_FAIL failed"
  [ "$HH_FAIL" -eq 0 ]
}
