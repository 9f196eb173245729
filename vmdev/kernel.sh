#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# kernel.sh: prints the directory of the booted device's kernel, building it first if
# needed. Debian's linux-source at a pinned version, tinyconfig plus kernel/config and
# the uevent helper's fragment that the project ships (integration/kernel/), the
# Versatile PB's own device tree with kernel/board.dtsi. The result (zImage, board.dtb,
# and the build tree that out-of-tree modules are built against) is cached outside the
# clone, keyed by what it is made of, so that other clones and later runs reuse it.
# Built in a temporary directory and renamed into place: an interrupted build leaves
# no half result. Progress goes to standard error, make's output to a log.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
. "$top/scripts/interrupt-lib.sh"

version=6.1.176-1
# Bumped when what this script makes of its inputs changes.
recipe=1
cache=${XDG_CACHE_HOME:-$HOME/.cache}/handheld-userland
fragments=("$here/kernel/config" "$top/integration/kernel/uevent-helper.config")
key=$( { echo "linux-source-6.1=$version recipe=$recipe"; cat "${fragments[@]}" "$here/kernel/board.dtsi"; } |
       sha256sum | cut -c1-16)
dir=$cache/kernel-$key
have() { [ -f "$dir/zImage" ] && [ -f "$dir/board.dtb" ] && [ -f "$dir/build/Module.symvers" ]; }
if have; then echo "$dir"; exit 0; fi

say() { printf 'kernel: %s\n' "$*" >&2; }
# Ctrl-C or SIGTERM ends the build's processes, waits for them, and only then removes
# its folder (the EXIT trap).
on_interrupt kernel
mkdir -p "$cache"
# One build at a time: a second caller waits for the first one's result. The lock is
# this script's: what it starts gets the descriptor closed (build below), so that a
# process left behind cannot hold the lock.
exec 9> "$cache/kernel-$key.lock"
flock -n 9 || { say "waiting for the build running beside this one"; interruptible flock 9; }
if have; then echo "$dir"; exit 0; fi

# remove_stale: the temporary folders of builds that were ended without their EXIT trap
# (a SIGKILL; about 1 GB each). A builder holds its key's lock until its folder is gone,
# so the lock proves it dead: ours is held, another key's is tried without waiting, and
# the folders of a key being built are left alone.
remove_stale() {
  local old k
  for old in "$cache"/.kernel-????????????????.??????; do
    [ -d "$old" ] || continue
    k=${old##*/.kernel-} k=${k%%.*}
    if [ "$k" = "$key" ]; then rm -rf "$old"
    else { flock -n 8 && rm -rf "$old"; } 8>> "$cache/kernel-$k.lock" || true; fi
    [ -d "$old" ] || say "removed $old, left by an interrupted build"
  done
}
remove_stale 9>&-

start=$SECONDS
elapsed() { local s=$((SECONDS - start)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }
tmp=$(mktemp -d "$cache/.kernel-$key.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
log=$tmp/build.log
fail() {
  say "FAILED: $* (after $(elapsed)); the end of the log:"
  tail -40 "$log" >&2
  cp "$log" "$cache/kernel-$key.failed.log" 2>/dev/null && say "whole log: $cache/kernel-$key.failed.log"
  exit 1
}

# The build, with the lock's descriptor closed for everything it starts.
{
  say "building linux $version for the Versatile PB (ARM926EJ-S) into $dir; the first build takes about 6 min on an idle 2-core machine, more on a busy one"
  say "fetching linux-source-6.1=$version"
  interruptible bash "$top/scripts/fetch-debs.sh" "$tmp/deb" bookworm amd64 "linux-source-6.1=$version" >> "$log" 2>&1 ||
    fail "fetching the source"
  say "unpacking the source"
  interruptible tar -x -J -f "$tmp/deb/usr/src/linux-source-6.1.tar.xz" -C "$tmp" || fail "unpacking"
  rm -rf "$tmp/deb"
  src=$tmp/linux-source-6.1

  # Fixed build identity, so that the same inputs give the same kernel.
  export KBUILD_BUILD_TIMESTAMP="Thu Jan  1 00:00:00 UTC 2026" KBUILD_BUILD_USER=vmdev \
    KBUILD_BUILD_HOST=handheld-userland KBUILD_BUILD_VERSION=1 SOURCE_DATE_EPOCH=1767225600
  kmake() { interruptible make -C "$src" ARCH=arm CROSS_COMPILE=arm-linux-gnueabi- "$@" >> "$log" 2>&1; }

  say "configuring: tinyconfig + vmdev/kernel/config + integration/kernel/uevent-helper.config"
  kmake tinyconfig || fail "tinyconfig"
  grep -hv '^#' "${fragments[@]}" | grep . > "$tmp/wanted" || true
  grep -h '^# CONFIG_.* is not set$' "${fragments[@]}" >> "$tmp/wanted" || true
  (cd "$src" && ARCH=arm CROSS_COMPILE=arm-linux-gnueabi- scripts/kconfig/merge_config.sh -m .config "$tmp/wanted") >> "$log" 2>&1 ||
    fail "merging the fragment"
  kmake olddefconfig || fail "olddefconfig"
  # Every wanted line must be in the final configuration as written: an option whose
  # dependencies are missing is dropped silently by the merge.
  missing=0
  while IFS= read -r line; do
    case $line in
      "# CONFIG_"*) opt=${line#\# }; opt=${opt%% *}
                    grep -q "^$opt=" "$src/.config" && { say "wanted off but set: $opt"; missing=1; } ;;
      *) grep -qxF "$line" "$src/.config" || { say "wanted but not in .config: $line ($(grep "^${line%%=*}=" "$src/.config" || echo unset))"; missing=1; } ;;
    esac
  done < "$tmp/wanted"
  [ $missing = 0 ] || fail "the configuration lacks options it needs"

  say "compiling (make -j$(nproc) zImage modules)"
  spawn make -C "$src" ARCH=arm CROSS_COMPILE=arm-linux-gnueabi- -j"$(nproc)" zImage modules >> "$log" 2>&1
  mk=$!
  while kill -0 $mk 2>/dev/null; do
    for _ in $(seq 30); do kill -0 $mk 2>/dev/null && sleep 1; done
    kill -0 $mk 2>/dev/null && say "compiling: $(grep -c '^  CC ' "$log") files compiled, $(elapsed)"
  done
  wait $mk || fail "compiling"

  say "device tree: versatile-pb.dts + vmdev/kernel/board.dtsi"
  dts=$src/arch/arm/boot/dts
  { cat "$dts/versatile-pb.dts"; printf '\n#include "%s"\n' "$here/kernel/board.dtsi"; } > "$dts/vmdev-board.dts"
  cpp -nostdinc -undef -D__DTS__ -x assembler-with-cpp -I "$dts" -I "$src/include" -P "$dts/vmdev-board.dts" |
    dtc -q -I dts -O dtb -o "$tmp/board.dtb" - 2>> "$log" || fail "the device tree"

  say "keeping zImage, board.dtb and the module build tree"
  out=$tmp/out
  mkdir -p "$out/build"
  cp "$src/arch/arm/boot/zImage" "$out/zImage"
  mv "$tmp/board.dtb" "$out/board.dtb"
  cp "$src/.config" "$out/config"
  # What `make M=...` reads: the top Makefile, the scripts (with their host programs),
  # the headers (generated ones included), the configuration, the symbol versions, and
  # every Makefile and Kconfig file.
  (cd "$src" && {
    find . -path ./Documentation -prune -o -path ./tools -prune -o -type f \( -name 'Makefile*' -o -name 'Kconfig*' -o -name 'Kbuild*' \) -print
    find scripts include arch/arm/include -type f ! -name '*.o' ! -name '*.cmd'
    echo .config; echo Module.symvers; echo System.map
    find . -name '*.ko' -not -path ./scripts
  } | sort -u | tar -c -T - -f -) | tar -x -C "$out/build" || fail "copying the build tree"
  rm -rf "$src"
  rm -rf "$dir"
  mv -T "$out" "$dir" || fail "renaming into place"
  rm -f "$cache/kernel-$key.failed.log"
  say "done in $(elapsed): zImage $(stat -c %s "$dir/zImage") bytes"
  echo "$dir"
} 9>&-
