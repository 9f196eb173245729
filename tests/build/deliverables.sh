# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# deliverables.sh FLOOR LIBC FILE...: what each deliverable of this build needs and how
# it was built. FLOOR is the newest C library symbol version a deliverable may need
# ("2.4" on the device, the ARM EABI baseline; "-" on the host, which has no such floor);
# LIBC the device's C library, whose loader must accept each ("-" on the host).
. "$HH_SOURCE/tests/lib/testlib.sh"
floor=$1 libc=$2
shift 2
[ $# -gt 0 ] || { fail "no deliverables given"; finish; exit; }

# The newest GLIBC_x.y a file asks for.
newest_glibc() { readelf -VW "$1" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1; }
# has TEXT PATTERN: TEXT has a line matching the extended PATTERN.
has() { grep -Eq -- "$2" <<< "$1"; }
not() { ! "$@"; }
# "a <= b" for version numbers.
not_newer() { [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -1)" = "$2" ]; }

for f in "$@"; do
  name=$(basename "$f")
  dyn=$(readelf -dW "$f")
  needed=$(echo "$dyn" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v '^ld-linux' | tr '\n' ' ')
  check "$name needs only the C library and its loader (has: $needed)" [ "$needed" = "libc.so.6 " ]
  check "$name has full RELRO: a GNU_RELRO segment" has "$(readelf -lW "$f")" GNU_RELRO
  check "$name has full RELRO: bound at load time" has "$dyn" 'FLAGS.*BIND_NOW'
  case $name in
    *.so*) ;;
    *) check "$name is a position-independent executable" has "$dyn" 'FLAGS_1.*PIE' ;;
  esac
  if [ "$floor" != - ]; then
    v=$(newest_glibc "$f")
    check "$name needs at most GLIBC_$floor (needs GLIBC_$v)" not_newer "$v" "$floor"
  fi
done

# The device's own loader, with the device's C library, accepts every deliverable.
if [ "$libc" != - ]; then
  for f in "$@"; do
    out=$($EMU "$libc/lib/ld-linux.so.3" --list "$f" 2>&1)
    check "$(basename "$f") loads with the device's C library" not has "$out" 'not found'
  done
fi

# Every source of a deliverable is compiled hardened and optimised (the fortified calls
# need optimisation to take effect).
commands=$(python3 - "$HH_BUILD/compile_commands.json" "$HH_SOURCE" <<'PY'
import json, sys
src = sys.argv[2]
for e in json.load(open(sys.argv[1])):
    rel = e["file"][len(src) + 1:] if e["file"].startswith(src + "/") else ""
    if rel.split("/")[0] in ("accelhost", "hotplug", "hotplugd", "sdmgr", "screentext", "imgcheck"):
        print(rel + "\t" + e["command"])
PY
)
[ -n "$commands" ] || fail "no deliverable sources in compile_commands.json"
while IFS=$'\t' read -r file cmd; do
  for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 '-O[123s]' '-f(PIE|PIC)'; do
    check "$file is compiled with $flag" has " $cmd " " $flag "
  done
done <<< "$commands"
finish
