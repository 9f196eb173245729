# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Shared by the two demonstrations, scripts/demo.sh (the simulated device) and
# scripts/demo-vm.sh (the booted device). Sourced from the source tree's top.

# Ctrl-C or SIGTERM ends the step under way (set-up, build, device) and the
# demonstration at once, saying so.
. scripts/interrupt-lib.sh
on_interrupt demo

# Cross-builds the device image and its release tarball, quiet unless it fails; sets
# tarball.
build_release() {
  echo "== building the device image (arm-linux-gnueabi) and its release tarball"
  mkdir -p build
  if ! { interruptible cmake --preset device && interruptible cmake --build --preset device &&
         interruptible cmake --build --preset device --target package; } > build/demo-build.log 2>&1; then
    cat build/demo-build.log
    exit 1
  fi
  tarball=$(ls build/device/handheld-userland-*-armv5te.tar.gz)
}

legend() {
  echo "   | output of the step's commands    > what the device saw: display driver requests,"
  echo "                                        system log lines, programs and scripts started"
}

# print_steps OUT STATE TITLE...: for each step N, its title, the output its commands
# left in OUT/N.out (the graphics driver's, OUT/glstub.out, split where it held the
# display up), and what the device saw, STATE/journal.N.
print_steps() {
  local out=$1 state=$2 n=0
  shift 2
  for title in "$@"; do
    n=$((n + 1))
    printf '\n[%d/%d] %s\n' "$n" "$#" "$title"
    case $n in
      1) sed -n '1,/^holding/p' "$out/glstub.out" ;;
      "$#") sed -n '/^holding/,$p' "$out/glstub.out" | tail -n +2; cat "$out/$n.out" ;;
      *) cat "$out/$n.out" ;;
    esac | sed 's/^/    | /'
    [ -f "$state/journal.$n" ] && sed 's/^/    > /' "$state/journal.$n"
  done
  return 0
}
