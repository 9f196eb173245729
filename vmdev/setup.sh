#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Fetches the Debian packages the booted device's image is made of (scripts/setup.sh,
# which calls this, installs the host tools that make and boot it): the Pi Zero kernel with its modules and headers (for the stand-in modules),
# busybox, and mtd-utils with the C library it was built for. Exact versions, so that
# the kernel and the headers the modules are built against always agree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

kver=6.1.176-1 kabi=6.1.0-50
out=$top/build/vmdev-debs
# armel: the kernel, its headers, busybox, and mtd-utils with its own (newer) C library,
# which the image keeps apart from the deliverables' one.
bash "$top/scripts/fetch-debs.sh" "$out/armel" bookworm armel \
  "linux-image-$kabi-rpi=$kver" "linux-headers-$kabi-rpi=$kver" "linux-headers-$kabi-common=$kver" \
  busybox-static=1:1.35.0-4+deb12u1+b1 mtd-utils=1:2.1.5-1 libc6=2.36-9+deb12u14 \
  liblzo2-2=2.10-2 libuuid1=2.38.1-5+deb12u3 zlib1g=1:1.2.13.dfsg-1 libzstd1=1.5.4+dfsg2-5
# The build machine's side of the kernel's module build.
bash "$top/scripts/fetch-debs.sh" "$out/amd64" bookworm amd64 "linux-kbuild-6.1=$kver"
