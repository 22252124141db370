#!/usr/bin/env python3
"""Writes the example DRC parameter files and loudness filter files in data/.

All are our own designs, made from the readable tables below so that the bytes can be
checked against the intent. Time constants and filter coefficients depend on the sample
rate, so every design is written once per common rate (32, 44.1, 48, 96, 192 kHz; the
file names carry 32, 44, 48, 96, 192):

  DRCGentleNN.DRC774x   2:1 above -18 dBFS, slow: evens out levels without being heard
  DRCMediumNN.DRC774x   3:1 above -20 dBFS: general-purpose compression
  DRCHardNN.DRC774x     6:1 above -24 dBFS, fast: small speakers, noisy rooms
      channel records T, K, O (they land in the compressor selected when the file is
      loaded) and absolute records for both compressors' time constants
  LoudnessNN.LD774x     configuration-file records for the loudness filter (0x95) and the
                        four loudness parameters LG, LO, G, O (0x91-0x94)

Register widths come from data/VQM7740.addr; a record whose byte count differs from the
map stops the script. Files are written with CR LF line ends.

Usage (standard library only):
    python3 data/tools/make_dynamics_files.py            write the files
    python3 data/tools/make_dynamics_files.py --check    exit 1 if any file is stale
"""

import argparse
import math
import os
import sys

sys.dont_write_bytecode = True  # keep data/tools free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles  # noqa: E402
from make_init_cfg import MAP_FILE, DATA_DIR, q523, q2523, read_address_map  # noqa: E402

COMMENT_LIMIT = 120  # the reader skips at most 254 characters of a comment line
STEPS = 1 << 23      # one 5.23 step is 2^-23

# ---------------------------------------------------------------------------
# Loudness: a second-order Butterworth low-pass whose output is added to the signal
# with a level that grows as the volume goes down, which lifts the bass at low volume.
# Our reading of the four parameters: the filter's level is
#   G * 2^(LG * log2(volume) + LO) + O
# with volume the linear volume (1 at 0 dB). LG -0.5 adds 3 dB of bass level for every
# 6 dB of volume cut; LO -3 keeps it at 1/8 (about +1 dB of bass) at full volume.
# ---------------------------------------------------------------------------

LOUDNESS = {
    "file": "Loudness%s.LD774x",  # %s: the rate's text
    "filter_corner_hz": 120.0,
    "filter_q": 1.0 / math.sqrt(2.0),
    "LG": -0.5,
    "LO": -3.0,
    "G": 1.0,
    "O": 0.0,
}

# ---------------------------------------------------------------------------
# Compression. T and O are levels in the log2 domain (25.23), K the slope of the gain
# above the threshold (5.23): a ratio of r:1 lets the output rise 1/r as fast as the
# input, a slope of 1/r - 1. O is added to the gain everywhere (make-up gain); 0 leaves
# the level below the threshold alone. Each time constant becomes
#   alpha = 1 - exp(-1 / (time constant in samples))
# as the DRC panel's calculator gives it.
# ---------------------------------------------------------------------------

DRC_DESIGNS = [
    # file name          ratio  threshold  offset  energy  attack  decay   what it is for
    #                           dBFS       log2    ms      ms      ms
    ("DRCGentle%s.DRC774x", 2.0, -18.0,    0.0,    10.0,   20.0,   500.0,
     "gentle: evens out levels without being heard"),
    ("DRCMedium%s.DRC774x", 3.0, -20.0,    0.0,     5.0,    1.0,   200.0,
     "medium: general-purpose compression"),
    ("DRCHard%s.DRC774x",   6.0, -24.0,    0.0,     2.0,    0.5,   100.0,
     "hard: small speakers, noisy rooms"),
]

# The time constants are absolute records: they set both compressors alike, whichever
# one the file is loaded for.
DRC_ALPHA_REGISTERS = {"energy": (0x98, 0x9D), "attack_decay": (0x9C, 0xA1)}
DRC1_THRESHOLD, DRC1_SLOPE, DRC1_OFFSET = 0x99, 0x9A, 0x9B
LOUDNESS_FILTER, LOUDNESS_LG, LOUDNESS_LO, LOUDNESS_G, LOUDNESS_O = 0x95, 0x91, 0x92, 0x93, 0x94


def drc_parameters(design, fs):
    """The values a DRC file of that design carries at that rate."""
    _, ratio, threshold_dbfs, offset, energy_ms, attack_ms, decay_ms, _ = design
    return {
        "T": math.log2(10.0 ** (threshold_dbfs / 20.0)),
        "K": 1.0 / ratio - 1.0,
        "O": offset,
        "energy": alpha_of(energy_ms, fs),
        "attack": alpha_of(attack_ms, fs),
        "decay": alpha_of(decay_ms, fs),
    }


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


def loudness_filter_steps(fs):
    """The low-pass as the chip holds it, in integers of 5.23 steps: rounded to the
    nearest step, then the numerator trimmed so that the gain at DC is exactly 1 (at
    192 kHz the whole numerator is only about 130 steps, where plain rounding would
    leave the bass lift a few per cent off)."""
    p = LOUDNESS
    _, _, _, a1, a2 = (int(round(c * STEPS)) for c in
                       low_pass_biquad(fs, p["filter_corner_hz"], p["filter_q"]))
    dc_denominator = STEPS - a1 - a2
    b0 = b2 = int(round(dc_denominator / 4.0))
    b1 = dc_denominator - b0 - b2
    p_, q_ = -a1 / STEPS, -a2 / STEPS
    if not (abs(q_) < 1.0 and abs(p_) - 1.0 < q_):
        raise SystemExit("loudness filter at %g Hz is not stable" % fs)
    return [b0, b1, b2, a1, a2]


def alpha_of(time_constant_ms, rate_hz):
    """The detector coefficient of a time constant, as the tool's calculator gives it."""
    return 1.0 - math.exp(-1.0 / (time_constant_ms * rate_hz * 0.001))


def words(values):
    out = []
    for v in values:
        out += q523(v)
    return out


def step_words(steps):
    out = []
    for n in steps:
        out += list((n & 0xFFFFFFFF).to_bytes(4, "big"))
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


def loudness_lines(fs, sizes):
    p = LOUDNESS
    steps = loudness_filter_steps(fs)
    return [
        comment("Example loudness filter file for the VQM7740 at %s (our own design)."
                % datafiles.rate_text(fs)),
        comment("Filter: 2nd-order Butterworth low-pass at %g Hz, added to the signal"
                % p["filter_corner_hz"]),
        comment("with level G * 2^(LG * log2(volume) + LO) + O: LG %g, LO %g, G %g, O %g,"
                % (p["LG"], p["LO"], p["G"], p["O"])),
        comment("i.e. +3 dB of bass level per 6 dB of volume cut, about +1 dB at full volume."),
        comment("Made by data/tools/make_dynamics_files.py; edit its table, not this file."),
        comment("Loudness filter b0 b1 b2 a1 a2 = " + " ".join("%.9f" % (n / STEPS) for n in steps)),
        record("X%02x" % LOUDNESS_FILTER, step_words(steps), sizes, LOUDNESS_FILTER),
        comment("LG (log2 gain) = %g" % p["LG"]),
        record("X%02x" % LOUDNESS_LG, q523(p["LG"]), sizes, LOUDNESS_LG),
        comment("LO (log2 offset) = %g" % p["LO"]),
        record("X%02x" % LOUDNESS_LO, q2523(p["LO"]), sizes, LOUDNESS_LO),
        comment("G (gain) = %g: above zero turns loudness on" % p["G"]),
        record("X%02x" % LOUDNESS_G, q523(p["G"]), sizes, LOUDNESS_G),
        comment("O (offset) = %g" % p["O"]),
        record("X%02x" % LOUDNESS_O, q2523(p["O"]), sizes, LOUDNESS_O),
    ]


def drc_lines(design, fs, sizes):
    _, ratio, threshold_dbfs, _, energy_ms, attack_ms, decay_ms, what = design
    v = drc_parameters(design, fs)
    lines = [
        comment("Example DRC parameter file for the VQM7740 at %s (our own design)."
                % datafiles.rate_text(fs)),
        comment("%s%s." % (what[0].upper(), what[1:])),
        comment("Ratio %g:1 above %g dBFS; energy %g ms, attack %g ms, decay %g ms."
                % (ratio, threshold_dbfs, energy_ms, attack_ms, decay_ms)),
        comment("T, K and O go to the compressor selected when loading (DRC1 or DRC2);"),
        comment("the alphas are absolute records and set both compressors alike."),
        comment("Made by data/tools/make_dynamics_files.py; edit its table, not this file."),
        comment("T (threshold, log2 of the level) = %.9f" % v["T"]),
        record("T", q2523(v["T"]), sizes, DRC1_THRESHOLD),
        comment("K (slope above the threshold) = %.9f" % v["K"]),
        record("K", q523(v["K"]), sizes, DRC1_SLOPE),
        comment("O (offset, log2) = %g" % v["O"]),
        record("O", q2523(v["O"]), sizes, DRC1_OFFSET),
    ]
    for number, (energy_sub, attack_decay_sub) in enumerate(
            zip(DRC_ALPHA_REGISTERS["energy"], DRC_ALPHA_REGISTERS["attack_decay"]), 1):
        lines += [
            comment("DRC%d energy: alpha E %.9f, 1 - alpha E" % (number, v["energy"])),
            record("X%02x" % energy_sub, words([v["energy"], 1.0 - v["energy"]]), sizes,
                   energy_sub),
            comment("DRC%d attack alpha A %.9f, 1 - A, decay alpha D %.9f, 1 - D"
                    % (number, v["attack"], v["decay"])),
            record("X%02x" % attack_decay_sub,
                   words([v["attack"], 1.0 - v["attack"], v["decay"], 1.0 - v["decay"]]),
                   sizes, attack_decay_sub),
        ]
    return lines


def content(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def outputs(sizes):
    """(file name, bytes) of every file."""
    out = []
    for design in DRC_DESIGNS:
        for fs, suffix in datafiles.SAMPLE_RATES:
            out.append((design[0] % suffix, content(drc_lines(design, fs, sizes))))
    for fs, suffix in datafiles.SAMPLE_RATES:
        out.append((LOUDNESS["file"] % suffix, content(loudness_lines(fs, sizes))))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing files instead of writing them")
    args = parser.parse_args()
    sizes = read_address_map(MAP_FILE)
    stale = 0
    for name, data in outputs(sizes):
        stale |= datafiles.write_or_check(os.path.join(DATA_DIR, name), data, args.check)
    return stale


if __name__ == "__main__":
    sys.exit(main())
