# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Sourced by simdev and by the tests, which read the journal hundreds of times without a
# shell for simdev itself.
#
#   journal_records FILE [-t]   the journal's records in time order (each process takes
#                               its record's time before it writes it); -t keeps the times
journal_records() {
  [ -f "$1" ] || return 0
  if [ "${2:-}" = -t ]; then sort -s -n -k1,1 "$1"
  else sort -s -n -k1,1 "$1" | cut -d' ' -f2-; fi
}
