# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# A screenshot of the tool's text, decoded, against the font table; and the README's
# screenshot against a fresh one. Arguments: the glyph printer and pixels.py.
. "$HH_SOURCE/tests/lib/testlib.sh"
. "$HH_SOURCE/tests/screentext/demo.sh"
glyphs=$1 pixels=$2
shot=$TESTDIR/shot.png

draw_demo "$SIMDEV" "$HH_BUILD" "$STATE" "$shot"
check "the screenshot is a PNG" [ "$(head -c 4 "$shot" | tail -c 3)" = PNG ]

rects=() want=""
for i in "${!demo_text[@]}"; do
  x=${demo_x[$i]} y=${demo_y[$i]} text=${demo_text[$i]}
  rects+=("$x,$y,$((8 * ${#text})),8")
  want+="$($EMU "$glyphs" "$text" | head -n $((240 - y < 8 ? 240 - y : 8)))\n\n"
done
testing "the screenshot shows each line as the font table draws it, and nothing else" \
  "python3 '$pixels' '$shot' ${rects[*]}" "${want}elsewhere 0\n"

testing "the README's screenshot is this screen" \
  "python3 '$pixels' '$HH_SOURCE/docs/screentext.png' 0,0,320,240 | md5sum" \
  "$(python3 "$pixels" "$shot" 0,0,320,240 | md5sum)\n"
finish
