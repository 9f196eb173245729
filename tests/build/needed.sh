# Each file given must record libc.so.6 and nothing else as NEEDED.
. "$HH_SOURCE/tests/lib/testlib.sh"
[ $# -gt 0 ] || { fail "no deliverables given"; finish; exit; }
for f in "$@"; do
  needed=$(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  check "$(basename "$f") needs only libc.so.6 (has: $needed)" [ "$needed" = "libc.so.6 " ]
done
finish
