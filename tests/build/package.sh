# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# package.sh BITS: the release tarball, made afresh from this build: exactly the
# deliverables at their device paths, no top-level folder, owned by root, programs
# 0755 and the library 0644 under its SONAME, all stripped.
. "$HH_SOURCE/tests/lib/testlib.sh"
bits=$1
out=$TESTDIR/pkg
cpack --config "$HH_BUILD/CPackConfig.cmake" -B "$out" >/dev/null
tarball=$(ls "$out"/handheld-userland-*.tar.gz)
check "the tarball is named with version and target ($(basename "$tarball"))" \
  grep -Eq '^handheld-userland-[0-9]+\.[0-9]+\.[0-9]+-[a-z0-9_]+\.tar\.gz$' <<< "$(basename "$tarball")"

want="-rwxr-xr-x root/root sbin/hotplug
-rwxr-xr-x root/root usr/bin/blockdiff
-rwxr-xr-x root/root usr/bin/screentext
-rwxr-xr-x root/root usr/bin/sdmgr
-rwxr-xr-x root/root usr/bin/tallyfile"
[ "$bits" = 32 ] && want="$want
-rw-r--r-- root/root usr/lib/libaccelhost.so.0"
testing "files, modes and owners" \
  "tar -tvzf '$tarball' | grep -v '^d' | awk '{ print \$1, \$2, \$6 }' | sort -k3" "$want\n"
testing "folders are the files' own" \
  "tar -tzf '$tarball' | grep '/\$' | sort | tr '\n' ' '" \
  "$([ "$bits" = 32 ] && echo 'sbin/ usr/ usr/bin/ usr/lib/ ' || echo 'sbin/ usr/ usr/bin/ ')"

root=$TESTDIR/root
mkdir -p "$root" && tar -C "$root" -xzf "$tarball"
not_has_symtab() { ! readelf -SW "$1" | grep -q '\.symtab'; }
for f in $(cd "$root" && find . -type f); do
  check "${f#./} is stripped" not_has_symtab "$root/$f"
done
if [ "$bits" = 32 ]; then
  soname=$(readelf -d "$root/usr/lib/libaccelhost.so.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  check "libaccelhost's SONAME is its file name" [ "$soname" = libaccelhost.so.0 ]
fi
finish
