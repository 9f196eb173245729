#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Builds the three presets from scratch where needed and runs every test: the host
# build natively, once more under AddressSanitizer and UBSan, the device build under
# qemu-arm.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
status=0
for preset in host host-asan device; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" -DHH_WERROR=ON >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  ctest --preset "$preset" || status=1
done
exit $status
