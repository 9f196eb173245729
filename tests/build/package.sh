# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# package.sh BITS: the release tarball, made afresh from this build: exactly the
# deliverables at their device paths, no top-level folder, owned by 0/0 as numbers,
# programs 0755 and the library 0644 under its SONAME, all stripped; every member with
# the last commit's time, in name order, and gzip without a name or time of its own.
. "$HH_SOURCE/tests/lib/testlib.sh"
bits=$1
out=$TESTDIR/pkg
bash "$HH_SOURCE/cmake/release.sh" "$HH_BUILD/release.manifest" "$out"
tarball=$(ls "$out"/handheld-userland-*.tar.gz)
check "the tarball is named with version and target ($(basename "$tarball"))" \
  grep -Eq '^handheld-userland-[0-9]+\.[0-9]+\.[0-9]+-[a-z0-9_]+\.tar\.gz$' <<< "$(basename "$tarball")"

want="-rwxr-xr-x 0/0 sbin/hotplug
-rwxr-xr-x 0/0 sbin/hotplugd
-rwxr-xr-x 0/0 usr/bin/blockdiff
-rwxr-xr-x 0/0 usr/bin/screentext
-rwxr-xr-x 0/0 usr/bin/sdmgr
-rwxr-xr-x 0/0 usr/bin/tallyfile"
[ "$bits" = 32 ] && want="$want
-rw-r--r-- 0/0 usr/lib/libaccelhost.so.0"
testing "files, modes and owners" \
  "tar -tvzf '$tarball' | grep -v '^d' | awk '{ print \$1, \$2, \$6 }' | sort -k3" "$want\n"
testing "folders 0755, owned by 0/0" \
  "tar -tvzf '$tarball' | grep '^d' | awk '{ print \$1, \$2 }' | sort -u" "drwxr-xr-x 0/0\n"
members() {
  python3 -c 'import sys, tarfile
for m in tarfile.open(sys.argv[1]): print(m.uid, m.gid, repr(m.uname), repr(m.gname), m.mtime)' "$tarball" | sort -u
}
epoch=$(git -C "$HH_SOURCE" log -1 --format=%ct)
testing "every member: 0/0 as numbers, no names, the last commit's time" members "0 0 '' '' $epoch\n"
testing "members in name order" "tar -tzf '$tarball' | LC_ALL=C sort -c && echo sorted" "sorted\n"
testing "gzip header: no time stamp, no file name" "od -An -tu1 -j3 -N5 '$tarball' | tr -s ' '" " 0 0 0 0 0\n"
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
