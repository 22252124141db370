#!/usr/bin/env python3
"""Draws the two block diagrams of the bass-management panel.

VQM7740BassMan8Ch.jpg: mains (DAP 1, 2), centre (7) and sub (8) with every routing gain;
VQM7740BassMan3Ch.jpg: the three channels left above 96 kHz; each also drawn at twice the
size (VQM7740BassMan8Ch@2x.jpg, ...) for screens at scale factor 2. The panel places its gain
buttons, EQ buttons and mixer buttons on these drawings, so the coordinates below and
those in src/gui/panels/BassManPanelUi.cpp must change together. The drawings are written
as SVG and turned into JPEG with ImageMagick's convert (Debian packages imagemagick and
librsvg2-bin, installed by scripts/install-deps.sh; --check does not need them):

    python3 data/tools/make_bassman_pictures.py [DIR]     write them into DIR (default data/)
    python3 data/tools/make_bassman_pictures.py --check   exit 1 unless both pictures in
                                                          data/ are JPEGs of W x H

ImageMagick's JPEG bytes differ from one version to the next, so --check cannot compare
bytes; it checks that the files are there with the sizes the panel's coordinates expect.
"""
import argparse
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

DATA_DIR = Path(__file__).resolve().parent.parent
PICTURES = ((True, "VQM7740BassMan8Ch.jpg"), (False, "VQM7740BassMan3Ch.jpg"))

W, H = 440, 300
Y_L, Y_R, Y_C, Y_S = 40, 90, 170, 250
INK = "#c8dcff"
BOX = "#1a3580"


def line(points):
    pts = " ".join(f"{x},{y}" for x, y in points)
    return f'<polyline points="{pts}" fill="none" stroke="{INK}" stroke-width="1.5"/>'


def box(x0, y0, x1, y1, text="", fill=BOX):
    s = f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" fill="{fill}" stroke="{INK}"/>'
    del text
    return s


def node(x, y):
    return (f'<circle cx="{x}" cy="{y}" r="7" fill="#000060" stroke="{INK}"/>'
            f'<polyline points="{x - 4},{y} {x + 4},{y}" stroke="{INK}"/>'
            f'<polyline points="{x},{y - 4} {x},{y + 4}" stroke="{INK}"/>')


def label(x, y, text, size=10, anchor="start"):
    # Words are the panel's labels, drawn by Qt in the program's font; convert's own text
    # rendering depends on the fonts of the machine that makes the file.
    del x, y, text, size, anchor
    return ""


def mains(y, name):
    # Input mixer -> sum of the redirected bass -> BQ1-7 -> other processing -> output mixer.
    return "".join([
        label(4, y + 4, name), line([(92, y), (228, y)]), node(235, y),
        line([(242, y), (250, y)]), box(250, y - 10, 300, y + 10),
        line([(300, y), (310, y)]), box(310, y - 12, 398, y + 12),
        line([(398, y), (405, y)]),
    ])


def split_path(y, gains):
    # Biquads 1-2 in line with a gain, a bypass around them with its own gain, then BQ3-7.
    parts = [line([(236, y), (236, y - 10), (244, y - 10)]), box(244, y - 20, 280, y),
             line([(280, y - 10), (310, y - 10), (310, y)])]
    if gains:
        parts.append(line([(236, y), (236, y + 15), (310, y + 15), (310, y)]))
    parts += [line([(310, y), (312, y)]), box(312, y - 10, 346, y + 10),
              line([(346, y), (350, y)]), box(350, y - 12, 401, y + 12), line([(401, y), (405, y)])]
    return "".join(parts)


def svg(eight):
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}">',
             f'<rect width="{W}" height="{H}" fill="#000080"/>',
             box(62, 20, 92, 280, fill="#102a6a"), box(405, 20, 435, 280, fill="#102a6a")]
    parts.append(mains(Y_L, "Ch1 L"))
    parts.append(mains(Y_R, "Ch2 R"))
    parts.append(label(4, Y_S + 4, "Ch8 Sub"))
    if eight:
        parts.append(label(4, Y_C + 4, "Ch7 C"))
        parts.append(line([(92, Y_C), (236, Y_C)]))
        parts.append(split_path(Y_C, True))
        parts.append(line([(92, Y_S), (228, Y_S)]))
        parts.append(node(235, Y_S))
        parts.append(split_path(Y_S, True))
        # Mains into the sub, centre and sub into the mains.
        parts.append(line([(105, Y_L), (105, 232), (229, 246)]))
        parts.append(line([(135, Y_R), (135, 228), (230, 244)]))
        parts.append(line([(165, Y_C), (165, 60), (229, Y_L + 4)]))
        parts.append(line([(165, 105), (229, Y_R + 4)]))
        parts.append(line([(195, Y_S), (195, 64), (230, Y_L + 5)]))
        parts.append(line([(195, 110), (230, Y_R + 5)]))
    else:
        parts.append(line([(92, Y_S), (244, Y_S)]))
        parts.append(box(244, Y_S - 10, 280, Y_S + 10))
        parts.append(line([(280, Y_S), (312, Y_S)]))
        parts.append(box(312, Y_S - 10, 346, Y_S + 10))
        parts.append(line([(346, Y_S), (350, Y_S)]))
        parts.append(box(350, Y_S - 12, 401, Y_S + 12))
        parts.append(line([(401, Y_S), (405, Y_S)]))
        parts.append(label(W / 2, 150, "Fs &gt; 96 kHz: DAP channels 1, 2 and 8", 11, "middle"))
    parts.append("</svg>")
    return "".join(parts)


def jpeg_size(path):
    """(width, height) from a JPEG's start-of-frame segment, or None."""
    data = path.read_bytes()
    if data[:2] != b"\xff\xd8":
        return None
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            return None
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + length
    return None


def large_name(name):
    """The picture drawn at twice the size: Picture@2x.jpg beside Picture.jpg."""
    stem, dot, suffix = name.rpartition(".")
    return stem + "@2x" + dot + suffix


def check():
    stale = 0
    for _, name in PICTURES:
        for file, scale in ((name, 1), (large_name(name), 2)):
            path = DATA_DIR / file
            size = jpeg_size(path) if path.exists() else None
            if size != (W * scale, H * scale):
                print("%s: expected a %d x %d JPEG, found %s; run %s"
                      % (path, W * scale, H * scale, size, sys.argv[0]), file=sys.stderr)
                stale = 1
            else:
                print("%s is a %d x %d JPEG" % (path, W * scale, H * scale))
    return stale


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir", nargs="?", default=str(DATA_DIR), help="where the files go")
    parser.add_argument("--check", action="store_true",
                        help="check the existing pictures instead of drawing them")
    args = parser.parse_args()
    if args.check:
        return check()
    with tempfile.TemporaryDirectory() as tmp:
        for eight, name in PICTURES:
            src = Path(tmp) / (name + ".svg")
            src.write_text(svg(eight))
            try:
                subprocess.run(["convert", str(src), "-quality", "90",
                                str(Path(args.dir) / name)], check=True)
                # Drawn again at twice the size (not enlarged): rsvg-convert's zoom.
                png = Path(tmp) / (name + "@2x.png")
                subprocess.run(["rsvg-convert", "-z", "2", "-o", str(png), str(src)], check=True)
                subprocess.run(["convert", str(png), "-quality", "90",
                                str(Path(args.dir) / large_name(name))], check=True)
            except FileNotFoundError:
                print("ImageMagick's convert or rsvg-convert is missing: run scripts/install-deps.sh "
                      "(or apt-get install imagemagick librsvg2-bin)", file=sys.stderr)
                return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
