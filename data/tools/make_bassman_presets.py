#!/usr/bin/env python3
"""Writes the three bass-management presets VQM7740BassMan{One,Two,Three}.cfg in data/.

The presets are our own design, made from the readable PRESETS table below. Each is a
configuration file that the bass-management panel loads between muting and unmuting all
channels. A preset sets exactly the registers that make up bass management and nothing
else, so the user's EQ, volumes and mixers survive a change of preset:

  0x49-0x50  the eight routing gains (one 5.23 word each)
  BQ1, BQ2   of DAP channels 1, 2, 7 and 8: the crossover. Together they make a
             4th-order Linkwitz-Riley filter (two identical 2nd-order Butterworth
             sections), whose high-pass and low-pass halves add up to a flat response.
             BQ3-BQ7 stay free for room and speaker EQ.

How we read the routing (this is the model the presets are designed for):

  ipmix_n        output of the input mixer for DAP channel n (0x41-0x48)
  Ch1 in         = ipmix_1 + r_ipmix_7_to_Ch01 * ipmix_7 + r_ipmix_8_to_Ch01 * ipmix_8
  Ch2 in         = ipmix_2 + r_ipmix_7_to_Ch01 * ipmix_7 + r_ipmix_8_to_Ch01 * ipmix_8
  Ch8 in         = ipmix_8 + r_ipmix_1_to_Ch8 * (Ch1 in) + r_ipmix_2_to_Ch8 * (Ch2 in)
  Ch7, Ch8 chain = BQ1, then r_ChN_bq2 * BQ2(x) + r_ChN_bp_bq2 * x, then BQ3-BQ7
                   (inline 1 / bypass 0 runs the whole chain; 0 / 0 silences the channel)

The crossover biquads are designed for 48 kHz. The chip scales every corner with the
sample rate (80 Hz at 48 kHz is 73.5 Hz at 44.1 kHz and 160 Hz at 96 kHz); re-run with
another SAMPLE_RATE_HZ for a system that runs at another rate.

Coefficients follow the audio-EQ cookbook (R. Bristow-Johnson) with a1, a2 in the sign
the chip adds the delayed outputs: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2).
They are rounded to the nearest 5.23 step (not truncated: at 80 Hz a low-pass numerator
is only about 230 steps, where truncation alone costs 0.01 dB per section), and the
numerator is then trimmed so that a low-pass has exactly unity gain at DC and a
high-pass exactly zero gain at DC.

Register widths and names come from data/VQM7740.addr; a record whose byte count differs
from the map stops the script. Files are written with CR LF line ends.

Usage (standard library only):
    python3 data/tools/make_bassman_presets.py            write the three files
    python3 data/tools/make_bassman_presets.py --check    exit 1 if any file is stale
"""

import argparse
import datafiles
import math
import os
import sys

sys.dont_write_bytecode = True  # keep data/tools free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_init_cfg import MAP_FILE, DATA_DIR, q523, read_address_map  # noqa: E402

COMMENT_LIMIT = 120  # the reader skips at most 254 characters of a comment line

SAMPLE_RATE_HZ = 48000.0
CROSSOVER_HZ = 80.0
BUTTERWORTH_Q = 1.0 / math.sqrt(2.0)

FOLD_DOWN_GAIN = 1.0 / math.sqrt(2.0)  # -3 dB: a channel shared by two speakers keeps its power
SUB_SUM_GAIN = 0.5                     # -6 dB: L + R of a full-scale bass stays at full scale

# Routing registers, in the panel's order, with the name of the gain as the gain window
# describes it.
ROUTES = [
    (0x49, "r_ipmix_1_to_Ch8"),
    (0x4A, "r_ipmix_2_to_Ch8"),
    (0x4B, "r_ipmix_7_to_Ch01"),
    (0x4C, "r_Ch7_bp_bq2"),
    (0x4D, "r_Ch7_bq2"),
    (0x4E, "r_ipmix_8_to_Ch01"),
    (0x4F, "r_Ch8_bp_bq2"),
    (0x50, "r_Ch8_bq2"),
]

FIRST_BIQUAD = 0x51
BIQUADS_PER_CHANNEL = 7
CROSSOVER_CHANNELS = (1, 2, 7, 8)
CROSSOVER_BIQUADS = (1, 2)

PASS = ("pass",)
HIGH_PASS = ("highpass", CROSSOVER_HZ)
LOW_PASS = ("lowpass", CROSSOVER_HZ)

# ---------------------------------------------------------------------------
# The presets. "biquads" gives, per DAP channel, BQ1 and BQ2.
# ---------------------------------------------------------------------------

PRESETS = [
    {
        "file": "VQM7740BassManOne.cfg",
        "title": "Bass Management 1: full-range speakers, no bass management",
        "about": [
            "For five to seven large speakers and a sub that plays the LFE channel only.",
            "No cross-feed, no crossover: every channel plays its own signal full range.",
            "Channels 7 and 8 run their whole biquad chain. These are the tool's defaults.",
        ],
        "routes": {0x49: 0.0, 0x4A: 0.0, 0x4B: 0.0, 0x4C: 0.0, 0x4D: 1.0,
                   0x4E: 0.0, 0x4F: 0.0, 0x50: 1.0},
        "biquads": {1: (PASS, PASS), 2: (PASS, PASS), 7: (PASS, PASS), 8: (PASS, PASS)},
    },
    {
        "file": "VQM7740BassManTwo.cfg",
        "title": "Bass Management 2: small front speakers, their bass to the sub",
        "about": [
            "For small left/right speakers (DAP Ch1, Ch2) with a sub (Ch8) and a large centre (Ch7).",
            "Ch1 and Ch2 are high-passed at %g Hz; their sums go to the sub at %.2f each," % (
                CROSSOVER_HZ, SUB_SUM_GAIN),
            "and the sub (with the LFE channel) is low-passed at %g Hz. The centre plays full range." % (
                CROSSOVER_HZ),
            "Raise the sub amplifier or channel 8's volume by 6 dB to make up for the -6 dB sum.",
        ],
        "routes": {0x49: SUB_SUM_GAIN, 0x4A: SUB_SUM_GAIN, 0x4B: 0.0, 0x4C: 0.0, 0x4D: 1.0,
                   0x4E: 0.0, 0x4F: 0.0, 0x50: 1.0},
        "biquads": {1: (HIGH_PASS, HIGH_PASS), 2: (HIGH_PASS, HIGH_PASS),
                    7: (PASS, PASS), 8: (LOW_PASS, LOW_PASS)},
    },
    {
        "file": "VQM7740BassManThree.cfg",
        "title": "Bass Management 3: left, right and sub, no centre speaker",
        "about": [
            "For a 2.1 system: the centre (Ch7) is folded into left and right at -3 dB and",
            "its own output is silenced (both Ch7 paths 0). Left and right (now carrying the",
            "centre) are high-passed at %g Hz; their sums go to the sub at %.2f each, and the" % (
                CROSSOVER_HZ, SUB_SUM_GAIN),
            "sub (with the LFE channel) is low-passed at %g Hz, so the centre's bass reaches" % (
                CROSSOVER_HZ),
            "the sub too. Raise the sub by 6 dB as for preset 2.",
        ],
        "routes": {0x49: SUB_SUM_GAIN, 0x4A: SUB_SUM_GAIN, 0x4B: FOLD_DOWN_GAIN, 0x4C: 0.0,
                   0x4D: 0.0, 0x4E: 0.0, 0x4F: 0.0, 0x50: 1.0},
        "biquads": {1: (HIGH_PASS, HIGH_PASS), 2: (HIGH_PASS, HIGH_PASS),
                    7: (PASS, PASS), 8: (LOW_PASS, LOW_PASS)},
    },
]

# ---------------------------------------------------------------------------
# Filter design
# ---------------------------------------------------------------------------


def biquad(kind, fs=SAMPLE_RATE_HZ):
    """b0 b1 b2 a1 a2 of one section, a1 and a2 in the chip's sign."""
    if kind[0] == "pass":
        return [1.0, 0.0, 0.0, 0.0, 0.0]
    fc = kind[1]
    w0 = 2.0 * math.pi * fc / fs
    alpha = math.sin(w0) / (2.0 * BUTTERWORTH_Q)
    cosw = math.cos(w0)
    a0 = 1.0 + alpha
    if kind[0] == "lowpass":
        b = [(1.0 - cosw) / 2.0, 1.0 - cosw, (1.0 - cosw) / 2.0]
    elif kind[0] == "highpass":
        b = [(1.0 + cosw) / 2.0, -(1.0 + cosw), (1.0 + cosw) / 2.0]
    else:
        raise SystemExit("unknown filter kind %r" % (kind,))
    return [b[0] / a0, b[1] / a0, b[2] / a0, 2.0 * cosw / a0, -(1.0 - alpha) / a0]


STEPS = 1 << 23  # one 5.23 step is 2^-23


def quantized_biquad(kind):
    """The section as the chip holds it: coefficients rounded to the nearest 5.23 step,
    then the numerator adjusted by a step or two so that what matters most survives the
    rounding exactly. A low-pass keeps a gain of exactly 1 at DC (b1 takes what b0 and b2
    leave of the denominator's DC value); a high-pass keeps its zero at DC exactly
    (b1 = -2 b0). Words are given as integers of steps."""
    b0, b1, b2, a1, a2 = (int(round(c * STEPS)) for c in biquad(kind))
    if kind[0] == "lowpass":
        dc_denominator = STEPS - a1 - a2
        b0 = b2 = int(round(dc_denominator / 4.0))
        b1 = dc_denominator - b0 - b2
    elif kind[0] == "highpass":
        b2 = b0
        b1 = -2 * b0
    return [b0, b1, b2, a1, a2]


def step_words(steps):
    """Consecutive 5.23 words from integers of steps."""
    out = []
    for n in steps:
        if not -(1 << 27) <= n < (1 << 27):
            raise SystemExit("coefficient out of the 5.23 range")
        out += list((n & 0xFFFFFFFF).to_bytes(4, "big"))
    return out


def describe(kind):
    if kind[0] == "pass":
        return "pass-through"
    return "2nd-order Butterworth %s %g Hz (half of LR4)" % (
        "high-pass" if kind[0] == "highpass" else "low-pass", kind[1])


# ---------------------------------------------------------------------------
# Writer
# ---------------------------------------------------------------------------


def record(sub, data, regs):
    if len(data) != regs[sub][0]:
        raise SystemExit("0x%02X: %d bytes, the map says %d" % (sub, len(data), regs[sub][0]))
    return "X%02x " % sub + "".join("%02x " % b for b in data)


def comment(text):
    line = "! " + text if text else "!"
    if len(line) > COMMENT_LIMIT:
        raise SystemExit("comment line too long: " + line)
    return line


def gain_text(g):
    if g == 0.0:
        return "0 (off)"
    return "%.8f (%+.2f dB)" % (g, 20.0 * math.log10(abs(g)))


def preset_lines(preset, regs):
    if sorted(preset["routes"]) != [sub for sub, _ in ROUTES]:
        raise SystemExit("%s: every routing register needs a gain" % preset["file"])
    if sorted(preset["biquads"]) != list(CROSSOVER_CHANNELS):
        raise SystemExit("%s: every crossover channel needs its biquads" % preset["file"])
    lines = [comment(preset["title"])]
    lines += [comment(text) for text in preset["about"]]
    lines += [
        comment("Sets only 0x49-0x50 and BQ1-BQ2 of DAP Ch1, Ch2, Ch7 and Ch8; BQ3-BQ7 are left for EQ."),
        comment("Crossover filters designed for %g kHz." % (SAMPLE_RATE_HZ / 1000.0)),
        comment("Made by data/tools/make_bassman_presets.py; edit its table, not this file."),
    ]
    for sub, name in ROUTES:
        gain = preset["routes"][sub]
        lines.append(comment("%s = %s" % (name, gain_text(gain))))
        lines.append(regs[sub][1])
        lines.append(record(sub, q523(gain), regs))
    for channel in CROSSOVER_CHANNELS:
        for number, kind in zip(CROSSOVER_BIQUADS, preset["biquads"][channel]):
            sub = FIRST_BIQUAD + BIQUADS_PER_CHANNEL * (channel - 1) + (number - 1)
            steps = quantized_biquad(kind)
            lines.append(comment("DAP Ch%d BQ%d: %s" % (channel, number, describe(kind))))
            if kind[0] != "pass":
                lines.append(comment("b0 b1 b2 a1 a2 = " + " ".join("%.9f" % (n / STEPS) for n in steps)))
            lines.append(regs[sub][1])
            lines.append(record(sub, step_words(steps), regs))
    return lines


def content(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing files instead of writing them")
    args = parser.parse_args()
    regs = read_address_map(MAP_FILE)
    stale = 0
    for preset in PRESETS:
        path = os.path.join(DATA_DIR, preset["file"])
        data = content(preset_lines(preset, regs))
        stale |= datafiles.write_or_check(path, data, args.check)
    return stale


if __name__ == "__main__":
    sys.exit(main())
