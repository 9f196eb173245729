# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Runs a table of cases of one program inside the simulated device, from the fixture
# directory, and prints for each row: name|status|stdout|stderr, line feeds as "~".
# Rows: name|status|stdout|stderr|arg...  An argument fifo:NAME is a pipe that no one
# writes to; pipe:FILE is a pipe that delivers FILE in 1000-byte pieces with a pause
# after each (PIPE_PAUSE seconds, 0.01 by default), so that the reader sees short reads.
# A program that hangs is ended after 60 s (status 124).
prog=$1 table=$2 pause=${PIPE_PAUSE:-0.01}
cd "$3" || exit 1
# flat FILE: its text in $flat, line feeds as "~", by builtins: two processes a row
# were most of a row's time on the emulated board.
flat() {
  flat="" line=""
  while IFS= read -r line; do flat="$flat$line~"; done < "$1"
  flat="$flat$line"
}
n=0
while IFS= read -r row; do
  n=$((n + 1))
  set -f
  IFS='|'
  set -- $row
  unset IFS
  name=$1
  if [ $# -ge 4 ]; then shift 4; else set --; fi
  count=$# i=0
  while [ $i -lt $count ]; do
    a=$1
    shift
    case $a in
      fifo:*) a=/tmp/fifo$n.$i; mkfifo "$a" ;;
      pipe:*)
        src=${a#pipe:} a=/tmp/pipe$n.$i
        mkfifo "$a"
        size=$(wc -c < "$src")
        (k=0
         while [ $((k * 1000)) -lt "$size" ]; do
           dd if="$src" bs=1000 skip=$k count=1 2>/dev/null
           sleep "$pause"
           k=$((k + 1))
         done) > "$a" < /dev/null 2>/dev/null &
        ;;
    esac
    set -- "$@" "$a"
    i=$((i + 1))
  done
  timeout 60 dev "$prog" "$@" < /dev/null > /tmp/out 2> /tmp/err
  status=$?
  flat /tmp/out
  out=$flat
  flat /tmp/err
  printf '%s|%s|%s|%s\n' "$name" "$status" "$out" "$flat"
done < "$table"
