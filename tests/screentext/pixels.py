#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
"""pixels.py SCREEN X,Y,W,H...: prints rectangles of the screen as rows of '.'
(black), 'X' (white) or '?' (anything else), each followed by an empty line, then
"elsewhere N": how many pixels outside all rectangles are not black.

SCREEN is a 320x240 RGB PNG (a screenshot) or the simulated device's memory file,
whose display window of 3 bytes a pixel starts at 0x5600000."""
import struct
import sys
import zlib

WIDTH, HEIGHT = 320, 240


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def decode_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert header == (WIDTH, HEIGHT, 8, 2, 0, 0, 0), "not 320x240 8-bit RGB: %r" % (header,)
    raw, stride, out, prev = zlib.decompress(idat), WIDTH * 3, bytearray(), bytearray(WIDTH * 3)
    for y in range(HEIGHT):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 255
        out += line
        prev = line
    return out


def load(path):
    with open(path, "rb") as f:
        head = f.read(8)
        if head.startswith(b"\x89PNG"):
            return decode_png(head + f.read())
        f.seek(0x5600000)
        return f.read(WIDTH * HEIGHT * 3)


def main():
    screen = load(sys.argv[1])
    shown = set()
    for rect in sys.argv[2:]:
        x0, y0, w, h = map(int, rect.split(","))
        for y in range(max(y0, 0), min(y0 + h, HEIGHT)):
            row = ""
            for x in range(max(x0, 0), min(x0 + w, WIDTH)):
                px = screen[3 * (x + WIDTH * y):3 * (x + WIDTH * y) + 3]
                row += "." if px == b"\0\0\0" else "X" if px == b"\xff\xff\xff" else "?"
                shown.add((x, y))
            print(row)
        print()
    lit = sum(1 for p in range(WIDTH * HEIGHT)
              if screen[3 * p:3 * p + 3] != b"\0\0\0" and (p % WIDTH, p // WIDTH) not in shown)
    print("elsewhere", lit)


main()
