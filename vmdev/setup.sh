#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Fetches the Debian packages the booted device's image is made of (scripts/setup.sh,
# which calls this, installs the host tools that make and boot it): busybox, and
# mtd-utils with the C library it was built for. Exact versions. Then builds the
# device's kernel, unless the cache already has it (kernel.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

out=$top/build/vmdev-debs
# armel: busybox, and mtd-utils with its own (newer) C library, which the image keeps
# apart from the deliverables' one.
bash "$top/scripts/fetch-debs.sh" "$out/armel" bookworm armel \
  busybox-static=1:1.35.0-4+deb12u1+b1 mtd-utils=1:2.1.5-1 libc6=2.36-9+deb12u14 \
  liblzo2-2=2.10-2 libuuid1=2.38.1-5+deb12u3 zlib1g=1:1.2.13.dfsg-1 libzstd1=1.5.4+dfsg2-5
bash "$top/vmdev/kernel.sh" > /dev/null
