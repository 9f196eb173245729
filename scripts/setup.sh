#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Installs what the builds and the simulated device need, and nothing that is already
# there; then unpacks the device's C library (glibc 2.31, the oldest armel C library
# Debian still serves) into build/sysroot, which the device build links against.
set -euo pipefail
cd "$(dirname "$0")/.."
pkgs=(cmake ninja-build g++ make clang libclang-rt-14-dev g++-arm-linux-gnueabi qemu-user qemu-user-static bubblewrap busybox
      libpng-dev googletest pkg-config binutils python3 procps diffutils coreutils hyperfine
      # a receive held by the loss tests (tests/hotplugd/losses.sh)
      strace
      # the deliverables against another C library (the musl preset)
      musl-tools musl-dev
      # licence check (reuse lint, reuse spdx); what two release builds differ in
      reuse diffoscope-minimal
      # the C++ files' style (scripts/test.sh), Debian 12's clang-format 14
      clang-format
      # the booted device (vmdev/)
      qemu-system-arm cpio dosfstools fdisk mtools device-tree-compiler gcc-arm-linux-gnueabi
      # its kernel, built from source (vmdev/kernel.sh)
      bison flex bc xz-utils
      # systemd-analyze verify, for hotplugd's unit (tests/hotplugd/startup.sh)
      systemd)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

bash scripts/fetch-debs.sh build/sysroot bullseye amd64 \
  libc6-armel-cross=2.31-9cross4 libc6-dev-armel-cross=2.31-9cross4 linux-libc-dev-armel-cross=5.10.13-1cross4

# The booted device's kernel, busybox and flash tools.
bash vmdev/setup.sh
