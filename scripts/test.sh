#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Checks that every file states its licence (the REUSE tool), then builds the three
# presets from scratch where needed and runs every test: the host build natively, once
# more under AddressSanitizer and UBSan, the device build under qemu-arm.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
status=0
echo "== licences: reuse lint"
reuse lint > build/reuse-lint.log 2>&1 || { cat build/reuse-lint.log; echo "reuse lint: FAILED"; status=1; }
for preset in host host-asan device; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" -DHH_WERROR=ON >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  ctest --preset "$preset" || status=1
done
exit $status
