#!/usr/bin/env python3
"""Writes the example loudness filter file and DRC parameter file in data/.

Both are our own designs, made from the readable tables below so that the bytes can be
checked against the intent:

  Loudness120Hz.LD774x  configuration-file records for the loudness filter (0x95) and the
                        four loudness parameters LG, LO, G, O (0x91-0x94)
  Compress3to1.DRC774x  channel records T, K, O (they land in the compressor selected when
                        the file is loaded) and absolute records for the time constants

Register widths come from data/VQM7740.addr; a record whose byte count differs from the
map stops the script. Files are written with CR LF line ends.

Usage (standard library only):
    python3 data/tools/make_dynamics_files.py            write both files
    python3 data/tools/make_dynamics_files.py --check    exit 1 if either file is stale
"""

import argparse
import datafiles
import math
import os
import sys

sys.dont_write_bytecode = True  # keep data/tools free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_init_cfg import MAP_FILE, DATA_DIR, q523, q2523, read_address_map  # noqa: E402

COMMENT_LIMIT = 120  # the reader skips at most 254 characters of a comment line

# ---------------------------------------------------------------------------
# Loudness: a second-order Butterworth low-pass whose output is added to the signal
# with a level that grows as the volume goes down, which lifts the bass at low volume.
# ---------------------------------------------------------------------------

LOUDNESS = {
    "sample_rate_hz": 48000.0,
    "filter_corner_hz": 120.0,
    "filter_q": 1.0 / math.sqrt(2.0),
    # Our reading of the four parameters: the filter's level is
    # G * 2^(LG * log2(volume) + LO) + O, so LG -0.5 adds 3 dB of bass level for every
    # 6 dB of volume cut, and LO -3 keeps it at 1/8 (about +1 dB of shelf) at full volume.
    "LG": -0.5,
    "LO": -3.0,
    "G": 1.0,
    "O": 0.0,
}

# ---------------------------------------------------------------------------
# Compression: 3:1 above -20 dBFS, 5 ms energy, 1 ms attack, 200 ms decay at 48 kHz.
# T and O are levels in the log2 domain (25.23), K the slope of the gain above the
# threshold (5.23): a ratio of 3:1 lets the output rise 1/3 as fast, a slope of -2/3.
# ---------------------------------------------------------------------------

DRC = {
    "sample_rate_hz": 48000.0,
    "threshold_dbfs": -20.0,
    "ratio": 3.0,
    "offset_log2": 0.0,
    "energy_ms": 5.0,
    "attack_ms": 1.0,
    "decay_ms": 200.0,
}

# The time constants are absolute records: they set both compressors alike, whichever
# one the file is loaded for.
DRC_ALPHA_REGISTERS = {"energy": (0x98, 0x9D), "attack_decay": (0x9C, 0xA1)}
DRC1_THRESHOLD, DRC1_SLOPE, DRC1_OFFSET = 0x99, 0x9A, 0x9B

LOUDNESS_FILE = os.path.join(DATA_DIR, "Loudness120Hz.LD774x")
DRC_FILE = os.path.join(DATA_DIR, "Compress3to1.DRC774x")


def low_pass_biquad(fs, fc, q):
    """b0 b1 b2 a1 a2 with a1, a2 in the sign the chip adds the delayed outputs:
    H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2)."""
    w0 = 2.0 * math.pi * fc / fs
    alpha = math.sin(w0) / (2.0 * q)
    cosw = math.cos(w0)
    a0 = 1.0 + alpha
    b0 = (1.0 - cosw) / 2.0 / a0
    b1 = (1.0 - cosw) / a0
    return [b0, b1, b0, 2.0 * cosw / a0, -(1.0 - alpha) / a0]


def alpha_of(time_constant_ms, rate_hz):
    """The detector coefficient of a time constant, as the tool's calculator gives it."""
    return 1.0 - math.exp(-1.0 / (time_constant_ms * rate_hz * 0.001))


def words(values):
    out = []
    for v in values:
        out += q523(v)
    return out


def record(tag, data, sizes, sub):
    if len(data) != sizes[sub][0]:
        raise SystemExit("0x%02X: %d bytes, the map says %d" % (sub, len(data), sizes[sub][0]))
    return tag + " " + "".join("%02x " % b for b in data)


def comment(text):
    line = "! " + text
    if len(line) > COMMENT_LIMIT:
        raise SystemExit("comment line too long: " + line)
    return line


def loudness_lines(sizes):
    p = LOUDNESS
    biquad = low_pass_biquad(p["sample_rate_hz"], p["filter_corner_hz"], p["filter_q"])
    return [
        comment("Example loudness filter file for the VQM7740 (our own design)."),
        comment("Filter: 2nd-order Butterworth low-pass, %g Hz at %g kHz, added to the signal"
                % (p["filter_corner_hz"], p["sample_rate_hz"] / 1000.0)),
        comment("with level G * 2^(LG * log2(volume) + LO) + O: LG %g, LO %g, G %g, O %g,"
                % (p["LG"], p["LO"], p["G"], p["O"])),
        comment("i.e. +3 dB of bass level per 6 dB of volume cut, about +1 dB at full volume."),
        comment("Made by data/tools/make_dynamics_files.py; edit its table, not this file."),
        comment("Loudness filter b0 b1 b2 a1 a2 = " + " ".join("%.9f" % c for c in biquad)),
        record("X95", words(biquad), sizes, 0x95),
        comment("LG (log2 gain) = %g" % p["LG"]),
        record("X91", q523(p["LG"]), sizes, 0x91),
        comment("LO (log2 offset) = %g" % p["LO"]),
        record("X92", q2523(p["LO"]), sizes, 0x92),
        comment("G (gain) = %g: above zero turns loudness on" % p["G"]),
        record("X93", q523(p["G"]), sizes, 0x93),
        comment("O (offset) = %g" % p["O"]),
        record("X94", q2523(p["O"]), sizes, 0x94),
    ]


def drc_lines(sizes):
    p = DRC
    rate = p["sample_rate_hz"]
    threshold = math.log2(10.0 ** (p["threshold_dbfs"] / 20.0))
    slope = 1.0 / p["ratio"] - 1.0
    energy = alpha_of(p["energy_ms"], rate)
    attack = alpha_of(p["attack_ms"], rate)
    decay = alpha_of(p["decay_ms"], rate)
    lines = [
        comment("Example DRC parameter file for the VQM7740 (our own design)."),
        comment("Ratio %g:1 above %g dBFS; energy %g ms, attack %g ms, decay %g ms at %g kHz."
                % (p["ratio"], p["threshold_dbfs"], p["energy_ms"], p["attack_ms"],
                   p["decay_ms"], rate / 1000.0)),
        comment("T, K and O go to the compressor selected when loading (DRC1 or DRC2);"),
        comment("the alphas are absolute records and set both compressors alike."),
        comment("Made by data/tools/make_dynamics_files.py; edit its table, not this file."),
        comment("T (threshold, log2 of the level) = %.9f" % threshold),
        record("T", q2523(threshold), sizes, DRC1_THRESHOLD),
        comment("K (slope above the threshold) = %.9f" % slope),
        record("K", q523(slope), sizes, DRC1_SLOPE),
        comment("O (offset, log2) = %g" % p["offset_log2"]),
        record("O", q2523(p["offset_log2"]), sizes, DRC1_OFFSET),
    ]
    for number, (energy_sub, attack_decay_sub) in enumerate(
            zip(DRC_ALPHA_REGISTERS["energy"], DRC_ALPHA_REGISTERS["attack_decay"]), 1):
        lines += [
            comment("DRC%d energy: alpha E %.9f, 1 - alpha E" % (number, energy)),
            record("X%02x" % energy_sub, words([energy, 1.0 - energy]), sizes, energy_sub),
            comment("DRC%d attack alpha A %.9f, 1 - A, decay alpha D %.9f, 1 - D"
                    % (number, attack, decay)),
            record("X%02x" % attack_decay_sub,
                   words([attack, 1.0 - attack, decay, 1.0 - decay]), sizes, attack_decay_sub),
        ]
    return lines


def content(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing files instead of writing them")
    args = parser.parse_args()
    sizes = read_address_map(MAP_FILE)
    outputs = [(LOUDNESS_FILE, content(loudness_lines(sizes))),
               (DRC_FILE, content(drc_lines(sizes)))]
    stale = 0
    for path, data in outputs:
        stale |= datafiles.write_or_check(path, data, args.check)
    return stale


if __name__ == "__main__":
    sys.exit(main())
