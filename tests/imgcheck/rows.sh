# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# check_rows TABLE ANSWERS [PREFIX]: each row of a table of cases (see run_cases.sh)
# against the line run_cases.sh printed for it: name|status|stdout|stderr. Shared by
# the sandbox's tests and the booted device's, which run the same tables.
check_rows() {
  local rows gots i want name f
  mapfile -t rows < "$1"
  mapfile -t gots < "$2"
  for i in "${!rows[@]}"; do
    IFS='|' read -r -a f <<< "${rows[$i]}"
    want="${f[0]-}|${f[1]-}|${f[2]-}|${f[3]-}"
    name="${3-}${rows[$i]%%|*}"
    if [ "${gots[$i]-}" = "$want" ]; then pass "$name"; else
      fail "$name"
      echo "    want: $want"
      echo "    got:  ${gots[$i]-(nothing)}"
    fi
  done
}
