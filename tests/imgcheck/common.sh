# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Shared by the image check tests: a fixture directory that the simulated device sees
# (the build tree is visible inside), byte helpers and a runner for tables of cases.
. "$HH_SOURCE/tests/lib/testlib.sh"
. "$HH_SOURCE/tests/imgcheck/rows.sh"
FIX=$(mktemp -d "$HH_BUILD/tests/imgcheck/fixtures.XXXXXX")
trap 'rm -rf "$TESTDIR" "$FIX"' EXIT
HERE=$HH_SOURCE/tests/imgcheck

# random FILE SIZE: bytes from the test's seed, a stream of their own for each file.
random() { random_bytes "$2" "$1" > "$1"; }

# repeat FILE COUNT BYTE: COUNT bytes of the value BYTE (0 to 255).
repeat() { head -c "$2" /dev/zero | tr '\0' "\\$(printf %03o "$3")" > "$1"; }


# run_table PROGRAM ROWS [SIMDEV OPTION...]: runs every row (see run_cases.sh) in one
# sandbox, then checks each row's status, standard output and standard error.
# With HH_TABLES set, the script's first table and its fixtures are only left there,
# for a device that runs them elsewhere (the booted device's test); the later tables
# need the sandbox's fault injection or images past 4 GiB, and are left out.
run_table() {
  local prog=$1 table=$FIX/table.$RANDOM
  printf '%s\n' "$2" | grep -v -e '^[[:space:]]*$' -e '^#' > "$table"
  if [ -n "${HH_TABLES:-}" ]; then
    [ -e "$HH_TABLES/table" ] && return
    mkdir -p "$HH_TABLES"
    cp -r "$FIX" "$HH_TABLES/fix"
    mv "$HH_TABLES/fix/${table##*/}" "$HH_TABLES/table"
    echo "$prog" > "$HH_TABLES/program"
    return
  fi
  shift 2
  sim "$@" sh "sh '$HERE/run_cases.sh' $prog '$table' '$FIX'" > "$table.got"
  [ -z "$HH_LIBC_TEXTS" ] || libc_texts -i "$table.got"
  check_rows "$table" "$table.got"
}
