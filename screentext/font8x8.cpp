// SPDX-FileCopyrightText: 2026 The handheld-userland authors
// SPDX-License-Identifier: MIT
// The 8 x 8 font, drawn as pictures: 'X' is ink, '.' background. Each block holds
// eight glyphs side by side, one picture row a line, turned into bytes at compile time.
#include "font8x8.h"

namespace {

// Dividing comes first: 128 glyphs at eight a block make 16 blocks, and the last 8 is the height
// of a glyph, so kLines is 16 * 8 = 128. That it equals kGlyphs is a coincidence of the block
// width matching the glyph height. kGlyphs must stay a multiple of kPerBlock, or the division
// would round down and leave the last glyphs without lines.
constexpr int kGlyphs = 128, kPerBlock = 8, kLines = kGlyphs / kPerBlock * 8;
// Each glyph takes nine columns, eight of picture and one space, and the last has no space after
// it: 8 * 9 - 1 = 71. Glyph g fills columns 9g to 9g + 7, so the last one ends at column 70.
constexpr int kLineLength = kPerBlock * 9 - 1;

// Not constexpr: reaching it while the table is built stops the compile.
void bad_picture() {}

// Packs eight characters into one byte with the leftmost pixel in the top bit, the order
// draw_text() relies on when it tests 0x80 >> k for column k. It reads exactly eight characters
// and looks for no end of string, so the caller must have made sure that many are there. The top
// row of '!', "..XX....", gives 0x30.
constexpr uint8_t picture_row(const char* row) {
  uint8_t bits = 0;
  // Eight steps fill the byte exactly: the first character's bit is shifted seven more times and
  // ends at 0x80, and no ink bit is pushed out. For "..XX...." bits goes 0, 0, 1, 3, 6, 12, 24,
  // 48.
  for (int k = 0; k < 8; k++) {
    // The next step compares with 'X' alone, so without this check a small 'x', or a space from a
    // picture that slipped sideways, would quietly become background.
    if (row[k] != 'X' && row[k] != '.') bad_picture();
    // The shift binds tighter than the |, so the old bits move up first and the comparison, 0 or
    // 1, lands in the freed lowest bit.
    bits = bits << 1 | (row[k] == 'X');
  }
  return bits;
}

// Position is meaning here: string L holds row L % 8 of the eight glyphs from code L / 8 * 8 on,
// so a block moved or inserted changes the code of every glyph after it. The blank blocks must
// stay for the same reason. Code 10 has a picture, so draw_text() draws a newline as a glyph and
// does not start a new line. A forgotten comma joins two strings into one of 142 characters, which
// the length check in from_pictures() refuses.
constexpr const char* kPictures[kLines] = {
    // 0        1        2        3        4        5        6        7
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 8        9        10       11       12       13       14       15
    "........ ........ ..XXXX.. ..XXXX.. XXXXXXX. XXXXXXX. ........ ........",
    "........ ........ .X....X. .X....X. X.....X. X.....X. ........ ..XXX...",
    "........ ........ X..XX..X X......X X...X.X. X.....X. ........ .X.XXX..",
    "........ ........ X.XXXX.X X......X XX.X..X. X.....X. ........ .XXXXX..",
    "........ ........ X.XXXX.X X......X X.X...X. X.....X. ........ .XXXXX..",
    "........ ........ X..XX..X X......X X.....X. X.....X. ........ ..XXX...",
    "........ ........ .X....X. .X....X. XXXXXXX. XXXXXXX. ........ ........",
    "........ ........ ..XXXX.. ..XXXX.. ........ ........ ........ ........",
    // 16       17       18       19       20       21       22       23
    "X....... .......X ...X.... XX..XX.. ........ ........ ..XXX... ........",
    "XXX..... .....XXX ..XXX... XX..XX.. ........ ..XXX... .XXXXX.. ..XXXXX.",
    "XXXXX... ...XXXXX .X.X.X.. XX..XX.. ...XX... .X.XXX.. XXXXXXX. ..XXXXX.",
    "XXXXXXX. .XXXXXXX ...X.... XX..XX.. ..XXXX.. .XXXXX.. XXXXXXX. ..X...X.",
    "XXXXX... ...XXXXX .X.X.X.. XX..XX.. ..XXXX.. .XXXXX.. XXXXXXX. ..X...X.",
    "XXX..... .....XXX ..XXX... ........ ...XX... ..XXX... .XXXXX.. ..X.XXX.",
    "X....... .......X ...X.... XX..XX.. ........ ........ ..XXX... XXX.XXX.",
    "........ ........ ........ ........ ........ ........ ........ XXX.....",
    // 24       25       26       27       28       29       30       31
    "...X.... ..XXX... ........ ........ XXXXXXX. ........ ...X.... XXXXXXX.",
    "..XXX... ..XXX... ...XX... ..XX.... .X...X.. ..X..X.. ...X.... .XXXXX..",
    ".XXXXX.. ..XXX... ....XX.. .XX..... ..X.X... .XX..XX. ..XXX... .XXXXX..",
    "XXXXXXX. XXXXXXX. XXXXXXX. XXXXXXX. ...X.... XXXXXXXX ..XXX... ..XXX...",
    "..XXX... .XXXXX.. ....XX.. .XX..... ..X.X... .XX..XX. .XXXXX.. ..XXX...",
    "..XXX... ..XXX... ...XX... ..XX.... .X...X.. ..X..X.. .XXXXX.. ...X....",
    "..XXX... ...X.... ........ ........ XXXXXXX. ........ XXXXXXX. ...X....",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // sp       !        "        #        $        %        &        '
    "........ ..XX.... .XX.XX.. .XX.XX.. ...X.... XX...X.. .XXX.... ..XX....",
    "........ ..XX.... .XX.XX.. .XX.XX.. .XXXXX.. XX..XX.. XX.XX... ..XX....",
    "........ ..XX.... .X..X... XXXXXXX. XX.X.... ...XX... XX.XX... .XX.....",
    "........ ..XX.... ........ .XX.XX.. .XXXXX.. ..XX.... .XXX.... ........",
    "........ ..XX.... ........ XXXXXXX. ...X.XX. .XX..... XX.XX.X. ........",
    "........ ........ ........ .XX.XX.. .XXXXX.. XX..XX.. XX..XX.. ........",
    "........ ..XX.... ........ .XX.XX.. ...X.... X...XX.. .XXX.XX. ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // (        )        *        +        ,        -        .        /
    "...XX... .XX..... ........ ........ ........ ........ ........ .....XX.",
    "..XX.... ..XX.... .XX.XX.. ..XX.... ........ ........ ........ ....XX..",
    ".XX..... ...XX... ..XXX... ..XX.... ........ ........ ........ ...XX...",
    ".XX..... ...XX... XXXXXXX. XXXXXX.. ........ XXXXXX.. ........ ..XX....",
    ".XX..... ...XX... ..XXX... ..XX.... ..XX.... ........ ........ .XX.....",
    "..XX.... ..XX.... .XX.XX.. ..XX.... ..XX.... ........ ..XX.... XX......",
    "...XX... .XX..... ........ ........ .XX..... ........ ..XX.... X.......",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 0        1        2        3        4        5        6        7
    "..XXX... ..XX.... .XXXXX.. .XXXXX.. ...XXX.. XXXXXX.. ..XXX... XXXXXXX.",
    ".X..XX.. .XXX.... XX...XX. XX...XX. ..XXXX.. XX...... .XX..... XX...XX.",
    "XX...XX. ..XX.... ....XXX. .....XX. .XX.XX.. XXXXXX.. XX...... ....XX..",
    "XX...XX. ..XX.... ..XXXX.. ..XXXX.. XX..XX.. .....XX. XXXXXX.. ...XX...",
    "XX...XX. ..XX.... .XXXX... .....XX. XXXXXXX. .....XX. XX...XX. ..XX....",
    ".XX..X.. ..XX.... XXX..... XX...XX. ....XX.. XX...XX. XX...XX. ..XX....",
    "..XXX... XXXXXX.. XXXXXXX. .XXXXX.. ....XX.. .XXXXX.. .XXXXX.. ..XX....",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 8        9        :        ;        <        =        >        ?
    ".XXXXX.. .XXXXX.. ........ ........ ....XX.. ........ .XX..... .XXXXX..",
    "XX...XX. XX...XX. ..XX.... ..XX.... ...XX... ........ ..XX.... XX...XX.",
    "XX...XX. XX...XX. ..XX.... ..XX.... ..XX.... XXXXXXX. ...XX... ....XX..",
    ".XXXXX.. .XXXXXX. ........ ........ .XX..... ........ ....XX.. ...XX...",
    "XX...XX. .....XX. ........ ........ ..XX.... XXXXXXX. ...XX... ...XX...",
    "XX...XX. ....XX.. ..XX.... ..XX.... ...XX... ........ ..XX.... ........",
    ".XXXXX.. .XXXX... ..XX.... ..XX.... ....XX.. ........ .XX..... ...XX...",
    "........ ........ ........ .XX..... ........ ........ ........ ........",
    // @        A        B        C        D        E        F        G
    "..XXXX.. ..XXX... XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXXXXX. ..XXXXX.",
    ".X....X. .XX.XX.. XX...XX. .XX..XX. XX..XX.. XX...... XX...... .XX.....",
    "X..XX..X XX...XX. XX...XX. XX...... XX...XX. XX...... XX...... XX......",
    "X.X....X XX...XX. XXXXXX.. XX...... XX...XX. XXXXXX.. XXXXXX.. XX..XXX.",
    "X.X..X.X XXXXXXX. XX...XX. XX...... XX...XX. XX...... XX...... XX...XX.",
    "X..XX..X XX...XX. XX...XX. .XX..XX. XX..XX.. XX...... XX...... .XX..XX.",
    ".X....X. XX...XX. XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XX...... ..XXXXX.",
    "..XXXX.. ........ ........ ........ ........ ........ ........ ........",
    // H        I        J        K        L        M        N        O
    "XX...XX. XXXXXX.. ...XXXX. XX...XX. XX...... XX...XX. XX...XX. .XXXXX..",
    "XX...XX. ..XX.... .....XX. XX..XX.. XX...... XXX.XXX. XXX..XX. XX...XX.",
    "XX...XX. ..XX.... .....XX. XX.XX... XX...... XXXXXXX. XXXX.XX. XX...XX.",
    "XXXXXXX. ..XX.... .....XX. XXXX.... XX...... XX.X.XX. XX.XXXX. XX...XX.",
    "XX...XX. ..XX.... XX...XX. XXXXX... XX...... XX...XX. XX..XXX. XX...XX.",
    "XX...XX. ..XX.... XX...XX. XX.XXX.. XX...... XX...XX. XX...XX. XX...XX.",
    "XX...XX. XXXXXX.. .XXXXX.. XX..XXX. XXXXXXX. XX...XX. XX...XX. .XXXXX..",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // P        Q        R        S        T        U        V        W
    "XXXXXX.. .XXXXX.. XXXXXX.. .XXXX... XXXXXX.. XX...XX. XX...XX. XX...XX.",
    "XX...XX. XX...XX. XX...XX. XX..XX.. ..XX.... XX...XX. XX...XX. XX...XX.",
    "XX...XX. XX...XX. XX...XX. XX...... ..XX.... XX...XX. XX...XX. XX.X.XX.",
    "XX...XX. XX...XX. XX..XXX. .XXXXX.. ..XX.... XX...XX. XXX.XXX. XXXXXXX.",
    "XXXXXX.. XX.XXXX. XXXXX... .....XX. ..XX.... XX...XX. .XXXXX.. XXXXXXX.",
    "XX...... XX..XX.. XX.XXX.. XX...XX. ..XX.... XX...XX. ..XXX... XXX.XXX.",
    "XX...... .XXXX.X. XX..XXX. .XXXXX.. ..XX.... .XXXXX.. ...X.... XX...XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // X        Y        Z        [        \        ]        ^        _
    "XX...XX. XX..XX.. XXXXXXX. .XXXX... XX...... .XXXX... ...X.... ........",
    "XXX.XXX. XX..XX.. ....XXX. .XX..... .XX..... ...XX... ..XXX... ........",
    ".XXXXX.. XX..XX.. ...XXX.. .XX..... ..XX.... ...XX... .XX.XX.. ........",
    "..XXX... .XXXX... ..XXX... .XX..... ...XX... ...XX... XX...XX. ........",
    ".XXXXX.. ..XX.... .XXX.... .XX..... ....XX.. ...XX... ........ ........",
    "XXX.XXX. ..XX.... XXX..... .XX..... .....XX. ...XX... ........ ........",
    "XX...XX. ..XX.... XXXXXXX. .XXXX... ......X. .XXXX... ........ ........",
    "........ ........ ........ ........ ........ ........ ........ XXXXXXXX",
    // `        a        b        c        d        e        f        g
    "..XX.... ........ XX...... ........ .....XX. ........ ...XXX.. ........",
    "..XX.... ........ XX...... ........ .....XX. ........ ..XX.... ........",
    "...XX... .XXXXX.. XXXXXX.. .XXXXX.. .XXXXXX. .XXXXX.. .XXXXX.. .XXXXXX.",
    "........ .....XX. XX...XX. XX...... XX...XX. XX...XX. ..XX.... XX...XX.",
    "........ .XXXXXX. XX...XX. XX...... XX...XX. XXXXXXX. ..XX.... XX...XX.",
    "........ XX...XX. XX...XX. XX...... XX...XX. XX...... ..XX.... .XXXXXX.",
    "........ .XXXXXX. XXXXXX.. .XXXXX.. .XXXXXX. .XXXXX.. ..XX.... .....XX.",
    "........ ........ ........ ........ ........ ........ ........ .XXXXX..",
    // h        i        j        k        l        m        n        o
    "XX...... ..XX.... ....XX.. XX...... .XXX.... ........ ........ ........",
    "XX...... ........ ........ XX...... ..XX.... ........ ........ ........",
    "XXXXXX.. .XXX.... ...XXX.. XX..XX.. ..XX.... XXX.XX.. XXXXXX.. .XXXXX..",
    "XX...XX. ..XX.... ....XX.. XX.XX... ..XX.... XXXXXXX. XX...XX. XX...XX.",
    "XX...XX. ..XX.... ....XX.. XXXX.... ..XX.... XX.X.XX. XX...XX. XX...XX.",
    "XX...XX. ..XX.... ....XX.. XX.XX... ..XX.... XX.X.XX. XX...XX. XX...XX.",
    "XX...XX. .XXXX... XX..XX.. XX..XX.. .XXXX... XX...XX. XX...XX. .XXXXX..",
    "........ ........ .XXXX... ........ ........ ........ ........ ........",
    // p        q        r        s        t        u        v        w
    "........ ........ ........ ........ ..XX.... ........ ........ ........",
    "........ ........ ........ ........ ..XX.... ........ ........ ........",
    "XXXXXX.. .XXXXXX. XX.XXX.. .XXXXX.. XXXXXX.. XX...XX. XX...XX. XX...XX.",
    "XX...XX. XX...XX. XXX..XX. XX...... ..XX.... XX...XX. XX...XX. XX.X.XX.",
    "XX...XX. XX...XX. XX...... .XXXXX.. ..XX.... XX...XX. XXX.XXX. XXXXXXX.",
    "XXXXXX.. .XXXXXX. XX...... .....XX. ..XX.... XX...XX. .XXXXX.. XXXXXXX.",
    "XX...... .....XX. XX...... XXXXXX.. ...XXX.. .XXXXXX. ..XXX... .XX.XX..",
    "XX...... .....XX. ........ ........ ........ ........ ........ ........",
    // x        y        z        {        |        }        ~        127
    "........ ........ ........ ...XXX.. ..XX.... XXX..... ........ ..XXX...",
    "........ ........ ........ ..XX.... ..XX.... ..XX.... ........ ..XXX...",
    "XX...XX. XX...XX. XXXXXXX. ..XX.... ..XX.... ..XX.... .XXX.XX. ...X....",
    ".XX.XX.. XX...XX. ....XX.. XXX..... ..XX.... ...XXX.. XX.XXX.. .XXXXX..",
    "..XXX... XX...XX. ..XXX... ..XX.... ..XX.... ..XX.... ........ ...X....",
    ".XX.XX.. .XXXXXX. .XX..... ..XX.... ..XX.... ..XX.... ........ ..X.X...",
    "XX...XX. .....XX. XXXXXXX. ...XXX.. ..XX.... XXX..... ........ .X...X..",
    "........ .XXXXX.. ........ ........ ........ ........ ........ ........",
};

// Turns the table from picture order, where a line runs across eight glyphs, into font order,
// where the eight rows of one glyph lie together from index code * 8. Each line is checked for its
// length first, then cut into eight pieces for picture_row(). The 128 lines of eight pieces write
// each of the 1024 bytes once.
constexpr std::array<uint8_t, kGlyphs * 8> from_pictures() {
  // The braces set every byte to zero, so the array has a defined value from the start of the
  // compile-time evaluation, before the loops fill it.
  std::array<uint8_t, kGlyphs * 8> font{};
  for (int line = 0; line < kLines; line++) {
    // If the table had fewer strings than kLines, the entries left over would be null pointers,
    // and reading through one in the count below is no constant expression: the build stops there
    // too.
    const char* text = kPictures[line];
    int length = 0;
    while (text[length]) length++;
    // This has to come before the glyph loop, which reads up to column 70 without looking for the
    // end. A longer line is refused as well, since its extra characters would otherwise be
    // ignored.
    if (length != kLineLength) bad_picture();
    int block = line / 8, row = line % 8;
    for (int g = 0; g < kPerBlock; g++) {
      // The column before a glyph is 8 for the second and 62 for the last; the first has none, and
      // text[-1] would lie outside the string. picture_row() never sees these columns, so ink
      // drawn in one would be lost without notice if it were not refused here.
      if (g > 0 && text[g * 9 - 1] != ' ') bad_picture();
      font[(block * kPerBlock + g) * 8 + row] = picture_row(text + g * 9);
    }
  }
  return font;
}

}  // namespace

// Being constexpr, this forces from_pictures() to run in the compiler, which is what makes a
// faulty picture a build error and leaves nothing to do at start-up. The size must equal kGlyphs *
// 8, because arrays of different sizes are different types. draw_text() reads index 8 * code + row
// and skips bytes from 128 up, so the highest it reaches is 8 * 127 + 7 = 1023, the last element;
// a smaller table would need that limit lowered too.
constexpr std::array<uint8_t, 128 * 8> font8x8 = from_pictures();
