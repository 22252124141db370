#!/usr/bin/env python3
"""Writes the example EQ parameter files (*.EQ774X) in data/.

Five curves of our own design, each at the five common sample rates, 25 files:

  COUNTRYnn    mid presence and clear vocals: a lift around 2.5 kHz and 4.5 kHz for voice
               and acoustic guitar, a little less 300 Hz "boom", a touch of air
  HEAVYROCKnn  the "smile": strong lows and highs, mids scooped around 400-800 Hz
  JAZZnn       gentle: warm lows, slightly recessed low mids, presence and air lifted
  LITEROCKnn   a milder rock curve: half the scoop, lighter bass and treble lift
  RAPnn        deep sub-bass (a 55 Hz peak on a low shelf, with a 25 Hz high-pass so the
               boost does not go on into rumble), less mud, clear vocals and crisp hats

nn is the rate: 32, 44 (44.1 kHz), 48, 96, 192. The program names a loaded file after
these texts ("Country", "H Rock", "Jazz", "L Rock", "Rap"), so the names stay as they are.

Each file sets the seven biquads of one DAP channel. The sections are designed at the
file's own sample rate with the audio-EQ cookbook formulas (R. Bristow-Johnson) from the
readable CURVES table below, so a curve sounds the same at every rate. Coefficients are
rounded to the nearest 5.23 step; then b1 takes up what rounding did to the level at DC
(the sum b0 + b1 + b2 is set to the design's DC gain times the quantised denominator),
which matters at high rates: at 192 kHz a 55 Hz section's denominator sums to only about
20 steps at DC, so a step of rounding error there would move every level below the filter
by tenths of a dB. Every quantised section is checked to be stable.

A frequency must stay below MAX_NYQUIST_FRACTION of half the lowest rate (9.6 kHz): near
fs/2 the cookbook's sections bunch up, and the 32 kHz files would no longer match the
others. The script refuses such a row.

Record syntax: "Qn" (n = 1..7, biquad n of whatever channel the file is loaded into),
a space, then the register's 20 bytes b0 b1 b2 a1 a2, each coefficient a 5.23 word,
most significant byte first. The chip's denominator is 1 - a1 z^-1 - a2 z^-2, so a1 and
a2 are written with the opposite sign of the cookbook's normalised a1/a0, a2/a0.
Files are written with CR LF line ends.

Usage (standard library only):
    python3 data/tools/make_eq_files.py            write the files
    python3 data/tools/make_eq_files.py --check    exit 1 if a file is stale
"""

import argparse
import math
import os
import sys

sys.dont_write_bytecode = True  # keep data/tools free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles  # noqa: E402
from make_init_cfg import MAP_FILE, DATA_DIR, read_address_map  # noqa: E402

BIQUADS_PER_CHANNEL = 7
FIRST_BIQUAD_SUBADDRESS = 0x51  # channel 1, biquad 1: only used to check the map width
COMMENT_LIMIT = 120             # the reader skips at most 254 characters of a comment line

RATES = datafiles.SAMPLE_RATES  # every curve is made for each of these
MAX_NYQUIST_FRACTION = 0.6

# ---------------------------------------------------------------------------
# The curves. One row per biquad, in Q1..Q7 order:
#   (type, frequency in Hz, gain in dB, Q)
# type: "peak" (peaking EQ), "lowshelf", "highshelf", "highpass", "lowpass", or "pass"
# (pass-through; the other fields are ignored). Gain is ignored by the passes. A shelf's
# Q of 1/sqrt(2) is the cookbook's shelf slope S = 1, the steepest without overshoot.
# ---------------------------------------------------------------------------

SHELF_Q = 1.0 / math.sqrt(2.0)
BUTTERWORTH_Q = 1.0 / math.sqrt(2.0)

CURVES = [
    # (name in the file names, what it is, rows)
    ("COUNTRY", "country curve: mid presence, clear vocals", [
        # type         Hz      dB     Q
        ("lowshelf",   120.0,  1.5, SHELF_Q),        # a little body
        ("peak",       300.0, -2.0, 1.0),            # less boom
        ("peak",      1000.0,  1.0, 0.8),            # vocal body
        ("peak",      2500.0,  3.0, 1.0),            # presence: voice, guitar attack
        ("peak",      4500.0,  2.0, 1.5),            # fiddle and steel "twang"
        ("highshelf", 8000.0,  2.0, SHELF_Q),        # air
        ("pass",         0.0,  0.0, 0.0),
    ]),
    ("HEAVYROCK", "heavy rock curve: strong lows and highs, scooped mids", [
        ("lowshelf",   100.0,  5.0, SHELF_Q),        # weight
        ("peak",        60.0,  2.0, 1.2),            # kick drum
        ("peak",       400.0, -3.0, 0.9),            # the scoop ...
        ("peak",       800.0, -3.5, 0.8),            # ... centred on boxy low mids
        ("peak",      3000.0,  3.0, 1.0),            # guitar bite
        ("highshelf", 8000.0,  4.5, SHELF_Q),        # cymbals
        ("pass",         0.0,  0.0, 0.0),
    ]),
    ("JAZZ", "jazz curve: warm lows, presence and air", [
        ("lowshelf",   100.0,  3.0, SHELF_Q),
        ("peak",       250.0, -1.5, 1.0),
        ("peak",       800.0, -1.0, 1.2),
        ("peak",      2500.0,  2.0, 1.0),
        ("peak",      5000.0,  1.5, 1.4),
        ("highshelf", 9000.0,  2.5, SHELF_Q),
        ("pass",         0.0,  0.0, 0.0),
    ]),
    ("LITEROCK", "lite rock curve: a milder smile", [
        ("lowshelf",   100.0,  3.0, SHELF_Q),
        ("peak",       350.0, -1.5, 0.9),
        ("peak",       900.0, -1.5, 1.0),
        ("peak",      2800.0,  2.0, 1.0),
        ("peak",      5500.0,  1.0, 1.2),
        ("highshelf", 8000.0,  3.0, SHELF_Q),
        ("pass",         0.0,  0.0, 0.0),
    ]),
    ("RAP", "rap curve: deep sub-bass, clear vocals", [
        ("highpass",    25.0,  0.0, BUTTERWORTH_Q),  # keeps the boost out of rumble
        ("lowshelf",    80.0,  4.0, SHELF_Q),        # deep bass ...
        ("peak",        55.0,  4.0, 1.2),            # ... with the 808 lift on top
        ("peak",       250.0, -2.5, 1.0),            # less mud
        ("peak",      3000.0,  2.5, 1.2),            # vocal clarity
        ("highshelf", 9000.0,  2.0, SHELF_Q),        # hi-hats
        ("pass",         0.0,  0.0, 0.0),
    ]),
]


def files():
    """(file name, rate, curve name, what, rows) of every file, curve by curve."""
    out = []
    for curve, what, rows in CURVES:
        for fs, suffix in RATES:
            out.append(("%s%s.EQ774X" % (curve, suffix), fs, curve, what, rows))
    return out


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
    if kind == "lowpass":
        return ((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0,
                1.0 + alpha, -2.0 * cw, 1.0 - alpha)
    if kind == "highpass":
        return ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0,
                1.0 + alpha, -2.0 * cw, 1.0 - alpha)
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


def dc_gain(kind, gain_db):
    """The level of the designed section at 0 Hz (linear)."""
    if kind == "highpass":
        return 0.0
    if kind == "lowshelf":
        return 10.0 ** (gain_db / 20.0)
    return 1.0


STEPS = 1 << 23          # one 5.23 step is 2^-23
MAX_DC_TRIM_STEPS = 8    # a larger correction of b1 would mean a design gone wrong


def quantised_section(name, row, kind, f0, gain_db, q, fs):
    """The section as the chip holds it, each coefficient an integer of 5.23 steps:
    rounded to the nearest step, then b1 set so that the numerator's sum matches the
    design's DC gain over the quantised denominator."""
    steps = [int(round(c * STEPS)) for c in chip_coefficients(kind, f0, gain_db, q, fs)]
    if kind != "pass":
        b0, b1, b2, a1, a2 = steps
        numerator_at_dc = int(round(dc_gain(kind, gain_db) * (STEPS - a1 - a2)))
        trimmed = numerator_at_dc - b0 - b2
        if abs(trimmed - b1) > MAX_DC_TRIM_STEPS:
            raise SystemExit("%s Q%d: b1 would move by %d steps" % (name, row, trimmed - b1))
        steps[1] = trimmed
    for n in steps:
        if not -(1 << 27) <= n < (1 << 27):
            raise SystemExit("%s Q%d: coefficient out of the 5.23 range" % (name, row))
    check_stable(name, row, steps[3] / STEPS, steps[4] / STEPS)
    return steps


def check_stable(name, row, a1, a2):
    """The chip's poles are the roots of z^2 - a1 z - a2; refuse anything not inside."""
    p, q = -a1, -a2
    if not (abs(q) < 1.0 and abs(p) - 1.0 < q):
        raise SystemExit("%s Q%d: quantised section is not stable" % (name, row))


def check_rows(curve, rows):
    if len(rows) != BIQUADS_PER_CHANNEL:
        raise SystemExit("%s: %d rows, a channel has %d biquads"
                         % (curve, len(rows), BIQUADS_PER_CHANNEL))
    limit = MAX_NYQUIST_FRACTION * min(fs for fs, _ in RATES) / 2.0
    for row, (kind, f0, _gain_db, q) in enumerate(rows, start=1):
        if kind == "pass":
            continue
        if not 0.0 < f0 <= limit:
            raise SystemExit("%s Q%d: %g Hz is outside 0 .. %g Hz (%g of half the lowest rate)"
                             % (curve, row, f0, limit, MAX_NYQUIST_FRACTION))
        if not q > 0.0:
            raise SystemExit("%s Q%d: Q must be above 0" % (curve, row))


def describe(kind, f0, gain_db, q):
    if kind == "pass":
        return "pass-through"
    if kind in ("highpass", "lowpass"):
        return "%s %g Hz Q %.2f" % ("high-pass" if kind == "highpass" else "low-pass", f0, q)
    label = {"peak": "peaking", "lowshelf": "low shelf", "highshelf": "high shelf"}[kind]
    return "%s %g Hz %+.1f dB Q %.2f" % (label, f0, gain_db, q)


def file_sections(name, fs, rows):
    """The quantised sections of one file, as lists of five integers of steps."""
    return [quantised_section(name, row, kind, f0, gain_db, q, fs)
            for row, (kind, f0, gain_db, q) in enumerate(rows, start=1)]


def word_bytes(steps):
    out = []
    for n in steps:
        out += list((n & 0xFFFFFFFF).to_bytes(4, "big"))
    return out


def build(name, fs, what, rows):
    lines = [
        "! %s: example EQ for one DAP channel at %s (our own design)." % (name, datafiles.rate_text(fs)),
        "! The %s." % what,
        "! Q1..Q7 land on the biquads of the channel selected when it is loaded.",
        "! Each record: b0 b1 b2 a1 a2 as 5.23 words; the denominator is 1 - a1 z^-1 - a2 z^-2.",
        "! Made by data/tools/make_eq_files.py; edit its table, not this file.",
    ]
    for row, (design, steps) in enumerate(zip(rows, file_sections(name, fs, rows)), start=1):
        lines.append("! Q%d %s" % (row, describe(*design)))
        lines.append("Q%d " % row + "".join("%02x " % b for b in word_bytes(steps)))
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

    for curve, _what, rows in CURVES:
        check_rows(curve, rows)
    stale = 0
    for name, fs, _curve, what, rows in files():
        path = os.path.join(DATA_DIR, name)
        stale |= datafiles.write_or_check(path, build(name, fs, what, rows), args.check)
    return stale


if __name__ == "__main__":
    sys.exit(main())
