#!/usr/bin/env bash
# The demonstration in the booted device: the release tarball of the device build in a
# real ARM Linux kernel under qemu-system-arm (vmdev), the seven steps run there by
# scripts/demo-vm-device.sh, then what each step did and a screenshot's path.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash scripts/setup.sh

echo "== building the device image (arm-linux-gnueabi) and its release tarball"
mkdir -p build
if ! { cmake --preset device && cmake --build --preset device &&
        cmake --build --preset device --target package; } > build/demo-build.log 2>&1; then
  cat build/demo-build.log
  exit 1
fi
# The release as an integrator gets it, with the device's C library.
tarball=$(ls build/device/handheld-userland-*-armv5te.tar.gz)
libc=$top/build/sysroot/usr/arm-linux-gnueabi/lib
echo "   release $tarball:"
tar -tzf "$tarball" | grep -v '/$' | sed 's|^|     /|'
echo "   C library: $libc"

state=$top/build/device/demo-vm
rm -rf "$state/out"
vmdev=("$top/vmdev/vmdev" -b "$top/build/device" -s "$state" -t "$tarball" -l "$libc")

echo "== booting it (qemu-system-arm -M raspi0, Debian's Pi Zero kernel, stand-in drivers as modules)"
echo "   | output of the step's commands    > what the device saw: display driver requests,"
echo "                                        system log lines, programs and scripts started"
set +e
"${vmdev[@]}" -c 'fb_notyet 1' -f scripts/demo-vm-device.sh sh 'sh /vmdev/in/demo-vm-device.sh'
status=$?
set -e
out=$state/out
echo "   kernel: $(grep -m1 'Linux version' "$out/dmesg" | sed 's/^\[[ 0-9.]*\] //')"

# The journal and the system log, split at the step markers; log lines without their
# date and host name.
awk -v dir="$state" '/^step [0-9]+$/ { n = $2; next } { print > (dir "/journal." n) }' "$out/journal"
sed 's/^[A-Z][a-z][a-z] [ 0-9][0-9] [0-9:]* [^ ]* /log /' "$out/syslog" |
  awk -v dir="$state" '/^log [a-z]*\.[a-z]* demo: step [0-9]+$/ { n = $NF; next } n { print >> (dir "/journal." n) }'

titles=(
  "Display up: the graphics driver loads libaccelhost, brings up the display, presents 3 frames"
  "Screen text: screentext writes lines into the reserved display memory"
  "USB cable plugged in, then pulled: hotplug gadget add, remove"
  "SD card mounted and unmounted: sdmgr mount, umount (a FAT card on the emulated SD host)"
  "Firmware image written to the UBI flash volume and checked: blockdiff, tallyfile"
  "Low battery: hotplug power_off remove flushes the flash"
  "Display down: the graphics driver shuts libaccelhost down"
)
d=$out/demo
for n in 1 2 3 4 5 6 7; do
  printf '\n[%d/7] %s\n' "$n" "${titles[n - 1]}"
  case $n in
    1) sed -n '1,/^holding/p' "$d/glstub.out" ;;
    7) sed -n '/^holding/,$p' "$d/glstub.out" | tail -n +2; cat "$d/7.out" ;;
    *) cat "$d/$n.out" ;;
  esac | sed 's/^/    | /'
  [ -f "$state/journal.$n" ] && sed 's/^/    > /' "$state/journal.$n"
done

"${vmdev[@]}" shot "$state/screen.png"
printf '\n== done (status %d); the screen at the end, read from the device'"'"'s /dev/mem: %s\n' "$status" "$state/screen.png"
exit $status
