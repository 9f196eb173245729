#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Times the image check tools against the floor of their 4096-byte reads and against
# the system's own tools, on 512 MiB files in the page cache, and prints the ratios.
# Run by hand: bench/imgcheck.sh [BUILD_DIR] [ROUNDS]   (default build/host, 11)
# Needs the host build of blockdiff, tallyfile and readfloor, about 1 GiB of disk
# under ${TMPDIR:-/tmp} and as much free memory to keep both files cached.
set -euo pipefail
build=${1:-build/host}
rounds=${2:-11}
for t in imgcheck/tallyfile imgcheck/blockdiff bench/readfloor; do
  [ -x "$build/$t" ] || { echo "imgcheck.sh: no $build/$t; build it first: cmake --build $build --target blockdiff tallyfile readfloor" >&2; exit 2; }
done
tally=$build/imgcheck/tallyfile blockdiff=$build/imgcheck/blockdiff floor=$build/bench/readfloor

dir=$(mktemp -d "${TMPDIR:-/tmp}/imgbench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
head -c $((512 << 20)) /dev/urandom > "$dir/a"
cp "$dir/a" "$dir/b"
cat "$dir/a" "$dir/b" > /dev/null

# Best wall time of ROUNDS runs, in microseconds; the candidates take turns so that
# a slow moment of the machine does not fall on one of them only.
names=(floor1 tallyfile sum floor2 blockdiff cmp)
cmds=("$floor $dir/a" "$tally $dir/a" "sum -s $dir/a"
      "$floor $dir/a $dir/b" "$blockdiff $dir/a 0 $dir/b 0" "cmp -s $dir/a $dir/b")
declare -A best
for ((r = 0; r < rounds; r++)); do
  for i in "${!names[@]}"; do
    start=${EPOCHREALTIME/./}
    ${cmds[$i]} > /dev/null || { echo "imgcheck.sh: ${cmds[$i]} failed" >&2; exit 1; }
    us=$(( ${EPOCHREALTIME/./} - start ))
    [ -n "${best[${names[$i]}]:-}" ] && [ "${best[${names[$i]}]}" -le "$us" ] || best[${names[$i]}]=$us
  done
done

ratio() { awk -v a="${best[$1]}" -v b="${best[$2]}" 'BEGIN { printf "%.2f", a / b }'; }
echo "best of $rounds runs, 512 MiB, page cache, load average $(cut -d" " -f1-3 /proc/loadavg) (microseconds):"
for n in "${names[@]}"; do printf '  %-10s %8d\n' "$n" "${best[$n]}"; done
echo "tallyfile / 4096-byte read floor:      $(ratio tallyfile floor1)   (target <= 1.20)"
echo "tallyfile / sum -s:                    $(ratio tallyfile sum)"
echo "blockdiff / two-file 4096-byte floor:  $(ratio blockdiff floor2)   (target <= 1.10)"
echo "blockdiff / cmp -s:                    $(ratio blockdiff cmp)   (target <= 1.00)"
