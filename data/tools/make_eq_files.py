#!/usr/bin/env python3
"""Writes the example EQ parameter files (*.EQ774X) in data/.

Each file sets the seven biquads of one DAP channel. The filters are peaking and shelving
sections designed with the well-known audio-EQ cookbook formulas from the readable table
below (type, centre or corner frequency, gain, Q, sample rate), then quantised to the
chip's 5.23 words with the same truncation toward zero the tool uses.

Record syntax: "Qn" (n = 1..7, biquad n of whatever channel the file is loaded into),
a space, then the register's 20 bytes b0 b1 b2 a1 a2, each coefficient a 5.23 word,
most significant byte first. The chip's denominator is 1 - a1 z^-1 - a2 z^-2, so a1 and
a2 are written with the opposite sign of the cookbook's normalised a1/a0, a2/a0.
Files are written with CR LF line ends.

  JAZZ48.EQ774X   a gentle "jazz" curve at 48 kHz: warm lows, slightly recessed
                  low mids, presence and air lifted
  JAZZ192.EQ774X  the same curve designed for 192 kHz

Usage (standard library only):
    python3 data/tools/make_eq_files.py            write the files
    python3 data/tools/make_eq_files.py --check    exit 1 if a file is stale
"""

import argparse
import datafiles
import math
import os
import sys

sys.dont_write_bytecode = True  # keep data/tools free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_init_cfg import MAP_FILE, DATA_DIR, q523, read_address_map  # noqa: E402

BIQUADS_PER_CHANNEL = 7
FIRST_BIQUAD_SUBADDRESS = 0x51  # channel 1, biquad 1: only used to check the map width
COMMENT_LIMIT = 120             # the reader skips at most 254 characters of a comment line

# ---------------------------------------------------------------------------
# The curves. One row per biquad, in Q1..Q7 order:
#   (type, frequency in Hz, gain in dB, Q)
# type: "peak" (peaking EQ), "lowshelf", "highshelf", or "pass" (pass-through; the other
# fields are ignored). A shelf's Q of 1/sqrt(2) is the cookbook's shelf slope S = 1.
# ---------------------------------------------------------------------------

SHELF_Q = 1.0 / math.sqrt(2.0)

JAZZ = [
    ("lowshelf", 100.0, 3.0, SHELF_Q),
    ("peak", 250.0, -1.5, 1.0),
    ("peak", 800.0, -1.0, 1.2),
    ("peak", 2500.0, 2.0, 1.0),
    ("peak", 5000.0, 1.5, 1.4),
    ("highshelf", 10000.0, 2.5, SHELF_Q),
    ("pass", 0.0, 0.0, 0.0),
]

FILES = [
    # (file name, sample rate in Hz, curve, one-line description)
    ("JAZZ48.EQ774X", 48000.0, JAZZ, "jazz curve"),
    ("JAZZ192.EQ774X", 192000.0, JAZZ, "jazz curve"),
]


# ---------------------------------------------------------------------------
# Cookbook designs
# ---------------------------------------------------------------------------

def design(kind, f0, gain_db, q, fs):
    """(b0, b1, b2, a0, a1, a2) of H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2)."""
    if kind == "pass":
        return (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)
    a = 10.0 ** (gain_db / 40.0)
    w0 = 2.0 * math.pi * f0 / fs
    cw = math.cos(w0)
    alpha = math.sin(w0) / (2.0 * q)
    if kind == "peak":
        return (1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a,
                1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a)
    root = 2.0 * math.sqrt(a) * alpha
    if kind == "lowshelf":
        return (a * ((a + 1.0) - (a - 1.0) * cw + root),
                2.0 * a * ((a - 1.0) - (a + 1.0) * cw),
                a * ((a + 1.0) - (a - 1.0) * cw - root),
                (a + 1.0) + (a - 1.0) * cw + root,
                -2.0 * ((a - 1.0) + (a + 1.0) * cw),
                (a + 1.0) + (a - 1.0) * cw - root)
    if kind == "highshelf":
        return (a * ((a + 1.0) + (a - 1.0) * cw + root),
                -2.0 * a * ((a - 1.0) + (a + 1.0) * cw),
                a * ((a + 1.0) + (a - 1.0) * cw - root),
                (a + 1.0) - (a - 1.0) * cw + root,
                2.0 * ((a - 1.0) - (a + 1.0) * cw),
                (a + 1.0) - (a - 1.0) * cw - root)
    raise SystemExit("unknown filter type %r" % kind)


def chip_coefficients(kind, f0, gain_db, q, fs):
    """b0, b1, b2, a1, a2 in the chip's sense: normalised by a0, feedback signs flipped."""
    b0, b1, b2, a0, a1, a2 = design(kind, f0, gain_db, q, fs)
    return (b0 / a0, b1 / a0, b2 / a0, -a1 / a0, -a2 / a0)


def check_stable(name, row, a1, a2):
    """The chip's poles are the roots of z^2 - a1 z - a2; refuse anything not inside."""
    p, q = -a1, -a2
    if not (abs(q) < 1.0 and abs(p) - 1.0 < q):
        raise SystemExit("%s Q%d: quantised section is not stable" % (name, row))


def describe(kind, f0, gain_db, q):
    if kind == "pass":
        return "pass-through"
    label = {"peak": "peaking", "lowshelf": "low shelf", "highshelf": "high shelf"}[kind]
    return "%s %g Hz %+.1f dB Q %.2f" % (label, f0, gain_db, q)


def build(name, fs, curve, what):
    if len(curve) != BIQUADS_PER_CHANNEL:
        raise SystemExit("%s: %d rows, a channel has %d biquads"
                         % (name, len(curve), BIQUADS_PER_CHANNEL))
    lines = [
        "! %s: example %s for one DAP channel at %g kHz (our own design)." % (name, what, fs / 1000.0),
        "! Q1..Q7 land on the biquads of the channel selected when it is loaded.",
        "! Each record: b0 b1 b2 a1 a2 as 5.23 words; the denominator is 1 - a1 z^-1 - a2 z^-2.",
        "! Made by data/tools/make_eq_files.py; edit its table, not this file.",
    ]
    for row, (kind, f0, gain_db, q) in enumerate(curve, start=1):
        coefficients = chip_coefficients(kind, f0, gain_db, q, fs)
        data = []
        for c in coefficients:
            data += q523(c)
        values = [((int.from_bytes(bytes(data[i:i + 4]), "big", signed=True)) / (1 << 23))
                  for i in range(0, 20, 4)]
        check_stable(name, row, values[3], values[4])
        lines.append("! Q%d %s" % (row, describe(kind, f0, gain_db, q)))
        lines.append("Q%d " % row + "".join("%02x " % b for b in data))
    for line in lines:
        if line.startswith("!") and len(line) > COMMENT_LIMIT:
            raise SystemExit("%s: comment line too long: %s" % (name, line))
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing files instead of writing them")
    args = parser.parse_args()

    count, _ = read_address_map(MAP_FILE)[FIRST_BIQUAD_SUBADDRESS]
    if count != 20:
        raise SystemExit("the map gives a biquad %d bytes; these files carry 20" % count)

    stale = 0
    for name, fs, curve, what in FILES:
        path = os.path.join(DATA_DIR, name)
        content = build(name, fs, curve, what)
        stale |= datafiles.write_or_check(path, content, args.check)
    return stale


if __name__ == "__main__":
    sys.exit(main())
