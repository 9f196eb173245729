#!/usr/bin/env bash
# Installs what the builds and the simulated device need, and nothing that is already there.
set -euo pipefail
pkgs=(cmake ninja-build g++ make clang libclang-rt-14-dev g++-arm-linux-gnueabi qemu-user bubblewrap busybox
      libpng-dev googletest pkg-config binutils python3 procps diffutils coreutils hyperfine)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The booted device's tools, kernel and packages.
bash "$(dirname "$0")/../vmdev/setup.sh"
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
