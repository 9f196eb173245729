# The staged root file system: exactly the deliverables at their device paths,
# the library under its SONAME.
. "$HH_SOURCE/tests/lib/testlib.sh"
rootfs=$TESTDIR/rootfs
DESTDIR=$rootfs cmake --install "$HH_BUILD" --strip >/dev/null
# The library is built for 32-bit targets only.
bits=$1
want="sbin/hotplug usr/bin/blockdiff usr/bin/screentext usr/bin/sdmgr usr/bin/tallyfile"
[ "$bits" = 32 ] && want="$want usr/lib/libaccelhost.so.0"
got=$(cd "$rootfs" && find . -type f -o -type l | sed 's|^\./||' | sort | tr '\n' ' ')
check "rootfs holds the deliverables and nothing else (has: $got)" [ "$got" = "$want " ]
if [ "$bits" = 32 ]; then
  soname=$(readelf -d "$rootfs/usr/lib/libaccelhost.so.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  check "libaccelhost's SONAME is libaccelhost.so.0" [ "$soname" = libaccelhost.so.0 ]
fi
for f in sbin/hotplug usr/bin/blockdiff; do
  check "$f is executable" [ -x "$rootfs/$f" ]
done
finish
