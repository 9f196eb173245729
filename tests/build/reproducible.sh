# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The release of the last commit, built twice from two clones and compared byte for
# byte: one as root in a short path, umask 022, two jobs, UTC; the other as an
# unprivileged user (nobody) in "a much longer path/handheld userland", umask 077, one
# job (files made in another order), another time zone, seconds later, git set to give
# archives the user's umask. Only the deliverables and the release are built. When they
# differ, diffoscope says where.
. "$HH_SOURCE/tests/lib/testlib.sh"
chmod 755 "$TESTDIR"
one=$TESTDIR/a
two="$TESTDIR/a much longer path/handheld userland"
mkdir -p "$TESTDIR/home"
printf '[tar]\n\tumask = user\n' > "$TESTDIR/home/.gitconfig"
head=$(git -C "$HH_SOURCE" rev-parse HEAD)
for tree in "$one" "$two"; do
  git clone -q "$HH_SOURCE" "$tree" && git -C "$tree" checkout -q "$head"
  mkdir -p "$tree/build"
  cp -a "$HH_SOURCE/build/sysroot" "$tree/build/sysroot"
done
check "both clones hold the last commit" \
  [ "$(git -C "$one" rev-parse HEAD) $(git -C "$two" rev-parse HEAD)" = "$head $head" ]
chown -R nobody:nogroup "$TESTDIR/a much longer path" "$TESTDIR/home"

build() {  # build TREE JOBS: configure and make the release, quietly unless it fails
  umask "$BUILD_UMASK"
  cd "$1" && cmake --preset device -DBUILD_TESTING=OFF > ../configure.log 2>&1 &&
    cmake --build --preset device --target package -j "$2" > ../build.log 2>&1 ||
    { cat ../configure.log ../build.log 2>/dev/null | tail -40; return 1; }
}
export -f build
unset SOURCE_DATE_EPOCH
check "built as root, umask 022" \
  env BUILD_UMASK=022 TZ=UTC bash -c 'build "$1" 2' _ "$one"
check "built as nobody, umask 077" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$TESTDIR/home" BUILD_UMASK=077 TZ=Pacific/Kiritimati bash -c 'build "$1" 1' _ "$two"
check "the second build's files are nobody's" [ "$(stat -c %U "$two/build/device/SHA256SUMS")" = nobody ]

for f in handheld-userland-1.0.0-armv5te.tar.gz handheld-userland-1.0.0-armv5te.spdx.json \
         handheld-userland-1.0.0.source.spdx handheld-userland-1.0.0.tar.gz SHA256SUMS; do
  a=$one/build/device/$f b=$two/build/device/$f
  if [ -f "$a" ] && [ -f "$b" ] && cmp -s "$a" "$b"; then pass "$f: the same bytes"; else
    fail "$f: the builds differ"
    if command -v diffoscope > /dev/null; then
      diffoscope --text - "$a" "$b" 2>&1 | head -200 | sed 's/^/    /'
    else
      cmp "$a" "$b" 2>&1 | sed 's/^/    /'
    fi
  fi
done
finish
