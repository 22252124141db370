#!/usr/bin/env python3
"""Draws the three gain glyphs of the mixer and bass-management buttons.

Each is a 12 x 12 multiply sign on the panels' navy: red for a gain of 0, green for
exactly 1.0, blue for anything else. Written as uncompressed 24-bit BMP with the standard
library only, so the files can be remade anywhere:

    python3 data/tools/make_glyphs.py [DIR]        write them into DIR (default data/)
    python3 data/tools/make_glyphs.py --check      exit 1 if a file in data/ is stale
"""
import argparse
import os
import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep data/tools free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles  # noqa: E402

DATA_DIR = Path(__file__).resolve().parent.parent

SIZE = 12
BACKGROUND = (0x00, 0x00, 0x80)
GLYPHS = {
    "RedMultiply.BMP": (0xFF, 0x30, 0x30),
    "GreenMultiply.BMP": (0x20, 0xE0, 0x20),
    "BlueMultiply.BMP": (0x40, 0xA0, 0xFF),
}


def pixel(x, y, colour):
    # Two diagonals two pixels thick, inset by one so neighbouring buttons stay apart.
    inside = 1 <= x <= SIZE - 2 and 1 <= y <= SIZE - 2
    on_cross = abs(x - y) <= 0 or abs(x + y - (SIZE - 1)) <= 0 or abs(x - y) == 1 and inside \
        or abs(x + y - (SIZE - 1)) == 1
    return colour if inside and on_cross else BACKGROUND


def bmp(colour):
    row_bytes = (SIZE * 3 + 3) // 4 * 4
    rows = []
    for y in range(SIZE - 1, -1, -1):  # BMP rows run bottom-up
        row = bytearray()
        for x in range(SIZE):
            r, g, b = pixel(x, y, colour)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir", nargs="?", default=str(DATA_DIR), help="where the files go")
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing files instead of writing them")
    args = parser.parse_args()
    stale = 0
    for name, colour in GLYPHS.items():
        stale |= datafiles.write_or_check(str(Path(args.dir) / name), bmp(colour), args.check)
    return stale


if __name__ == "__main__":
    sys.exit(main())
