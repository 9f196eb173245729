# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# package.sh BITS: the release tarball, made afresh from this build: exactly the
# deliverables at their device paths, no top-level folder, owned by 0/0 as numbers,
# programs 0755 and the library 0644 under its SONAME, all stripped; every member with
# the last commit's time, in name order, and gzip without a name or time of its own.
# Beside it the source release: the last commit's tree, nothing else, in one folder; and
# from a tree with no git checkout of its own, the binary release alone.
. "$HH_SOURCE/tests/lib/testlib.sh"
bits=$1
out=$TESTDIR/pkg
bash "$HH_SOURCE/cmake/release.sh" "$HH_BUILD/release.manifest" "$out"
tarball=$(ls "$out"/handheld-userland-*-*.tar.gz)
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

# The source release.
version=$(sed -n 's/^version\t//p' "$HH_BUILD/release.manifest")
srctar=$out/handheld-userland-$version.tar.gz
prefix=handheld-userland-$version/
check "the source release is there ($(basename "$srctar"))" [ -f "$srctar" ]
testing "source release: the last commit's files, each under $prefix" \
  "tar -tzf '$srctar' | grep -v '/\$'" \
  "$(git -C "$HH_SOURCE" ls-tree -r --name-only HEAD | sed "s|^|$prefix|")\n"
srcroot=$TESTDIR/srcroot
mkdir -p "$srcroot" && tar -C "$srcroot" -xzf "$srctar"
check "source release: each file's bytes and mode are the last commit's" \
  git -C "$HH_SOURCE" --work-tree="$srcroot/$prefix" diff --quiet HEAD --
srcmembers() {
  python3 -c 'import sys, tarfile
for m in tarfile.open(sys.argv[1]):
    print(m.uid, m.gid, m.mtime, "%o" % m.mode, "dir" if m.isdir() else "file" if m.isfile() else "other")' "$srctar" | sort -u
}
testing "source release: owner 0/0, the last commit's time, modes 0644/0755, files and folders only" \
  srcmembers "0 0 $epoch 644 file\n0 0 $epoch 755 dir\n0 0 $epoch 755 file\n"
testing "source release: gzip header without time stamp or file name" \
  "od -An -tu1 -j3 -N5 '$srctar' | tr -s ' '" " 0 0 0 0 0\n"

# Built from the unpacked source release, inside a repository that is not its own: the
# commit that repository has is no time of this tree's, and there is nothing to archive.
outer=$TESTDIR/outer
git init -q "$outer" && mv "$srcroot/$prefix" "$outer/src"
git -C "$outer" -c user.name=x -c user.email=x@x commit -q --allow-empty -m outer
sed "s|^source\t.*|source\t$outer/src|" "$HH_BUILD/release.manifest" > "$TESTDIR/unpacked.manifest"
testing "from an unpacked source release, without SOURCE_DATE_EPOCH: refused" \
  "env -u SOURCE_DATE_EPOCH bash '$HH_SOURCE/cmake/release.sh' '$TESTDIR/unpacked.manifest' '$TESTDIR/u1' 2>&1; echo \$?" \
  "release: set SOURCE_DATE_EPOCH, or build from a git checkout\n1\n"
testing "from an unpacked source release with SOURCE_DATE_EPOCH: the binary release, no source release, said so" \
  "SOURCE_DATE_EPOCH=$epoch bash '$HH_SOURCE/cmake/release.sh' '$TESTDIR/unpacked.manifest' '$TESTDIR/u2' 2>&1 >/dev/null;
   echo \$?; cd '$TESTDIR/u2' && ls && sha256sum -c SHA256SUMS" \
  "release: $outer/src is no git checkout of its own: no source release handheld-userland-$version.tar.gz\n0
SHA256SUMS\n$(basename "${tarball%.tar.gz}").spdx.json\n$(basename "$tarball")\nhandheld-userland-$version.source.spdx
$(basename "$tarball"): OK\n$(basename "${tarball%.tar.gz}").spdx.json: OK\nhandheld-userland-$version.source.spdx: OK\n"
check "and the same binary tarball as from the checkout" cmp -s "$tarball" "$TESTDIR/u2/$(basename "$tarball")"
finish
