# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# The screen of docs/screentext.png, drawn by screentext in the simulated device.
# Sourced, it defines the lines; run as `bash demo.sh BUILD OUT.png`, it draws them
# on a blank screen of a fresh state directory and takes the screenshot.
export LC_ALL=C
demo_x=(8 8 8 8 8 0 8 8)
demo_y=(8 28 40 52 72 92 112 236)
demo_text=(
  "Hello from screentext!"
  ' !"#$%&'"'"'()*+,-./0123456789:;<=>?'
  '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_'
  '`abcdefghijklmnopqrstuvwxyz{|}~'$'\x7f'
  $'\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f'
  "Pack my box with five dozen liquor jugs."
  $'UTF-8 \xc3\xa9 is two blank cells'
  "clipped at the bottom edge"
)

# draw_demo SIMDEV BUILD STATE OUT.png
draw_demo() {
  local i
  for i in "${!demo_text[@]}"; do
    "$1" -b "$2" -s "$3" run /usr/bin/screentext "${demo_x[$i]}" "${demo_y[$i]}" "${demo_text[$i]}" || return
  done
  "$1" -b "$2" -s "$3" shot "$4"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -eu
  [ $# -eq 2 ] || { echo "usage: bash demo.sh BUILD OUT.png" >&2; exit 2; }
  state=$(mktemp -d)
  trap 'rm -rf "$state"' EXIT
  draw_demo "$(dirname "$0")/../../simdev/simdev" "$1" "$state" "$2"
fi
