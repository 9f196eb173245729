#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Checks that every file states its licence (the REUSE tool) and that the C++ files
# keep the style .clang-format writes down, then builds the four
# presets from scratch where needed and runs every test: the host build natively, once
# more under AddressSanitizer and UBSan, the device build under qemu-arm, and the host's
# tests that run the deliverables in simdev once more on the musl build's. The device's
# tests run beside the host's two, one after the other, each preset's report shown
# whole when it ends: most tests wait on a sandbox or an emulated board more than they
# compute, and the device's alone take longer than the other two together.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/interrupt-lib.sh
on_interrupt test
interruptible bash scripts/setup.sh
status=0
echo "== licences: reuse lint"
reuse lint > build/reuse-lint.log 2>&1 || { cat build/reuse-lint.log; echo "reuse lint: FAILED"; status=1; }
echo "== style: clang-format (.clang-format)"
find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run --Werror > build/style.log 2>&1 ||
  { cat build/style.log; echo "clang-format: FAILED (clang-format -i FILE puts a file in style)"; status=1; }
for preset in host host-asan device musl; do
  echo "== $preset: configure and build"
  interruptible cmake --preset "$preset" -DHH_WERROR=ON >/dev/null
  interruptible cmake --build --preset "$preset"
done
logs=$(mktemp -d "${TMPDIR:-/tmp}/hhtests.XXXXXX")
trap 'rm -rf "$logs"' EXIT
# tests PRESET: its tests in the background, the report in $logs/PRESET; $! is its group.
tests() { spawn ctest --preset "$@" > "$logs/$1" 2>&1 < /dev/null; }
# report PRESET PID: waits for them, shows the report, and counts a failure.
report() {
  local rc=0
  wait "$2" || rc=$?
  echo "== $1: tests"
  cat "$logs/$1"
  [ "$rc" = 0 ] || status=1
}
tests device
device=$!
for preset in host host-asan musl; do
  tests "$preset"
  report "$preset" $!
done
report device "$device"
exit $status
