#!/usr/bin/python3
"""Synthetic loudspeaker and room responses for the EQ fit comparison.

Each response is built from what real measurements show: the driver's high-pass roll-off
and the top-end roll-off, a tilt, cabinet and driver resonances (peaks and dips of
moderate Q), and for responses in a room the room modes (narrow peaks and dips below
300 Hz) and a boundary dip, plus a little measurement ripple. Seeded, so every run
makes the same set.

    make_responses.py OUTDIR     writes NAME.txt files: "frequency level_dB" per line,
                                 log-spaced at 1/48 octave from 10 Hz to 24 kHz, with a
                                 header line "# range LO HI target tilt DB" saying what
                                 to fit.
"""
import math
import os
import sys

import numpy as np


def highpass_db(f, fc, order):
    """Butterworth magnitude of a high pass (order 2 or 4)."""
    x = (fc / f) ** (2 * order)
    return -10.0 * np.log10(1.0 + x)


def lowpass_db(f, fc, order):
    x = (f / fc) ** (2 * order)
    return -10.0 * np.log10(1.0 + x)


def resonance_db(f, f0, gain_db, q):
    """An analogue peaking resonance (2nd order), gain in dB at f0."""
    a = 10.0 ** (gain_db / 40.0)
    s = 1j * f / f0
    h = (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0)
    return 20.0 * np.log10(np.abs(h))


def frequencies():
    n = int(round(math.log2(24000.0 / 10.0) * 48)) + 1
    return 10.0 * (24000.0 / 10.0) ** (np.arange(n) / (n - 1))


def make(name, seed, room):
    rng = np.random.default_rng(seed)
    f = frequencies()
    level = np.zeros_like(f)
    hp = rng.uniform(35.0, 80.0)
    level += highpass_db(f, hp, int(rng.choice([2, 4])))
    level += lowpass_db(f, rng.uniform(16000.0, 22000.0), 2)
    tilt = rng.uniform(-1.0, 1.0)
    level += tilt * np.log2(f / 1000.0)
    for _ in range(int(rng.integers(4, 8))):
        f0 = math.exp(rng.uniform(math.log(120.0), math.log(15000.0)))
        level += resonance_db(f, f0, rng.uniform(-6.0, 6.0), rng.uniform(0.8, 5.0))
    if room:
        for _ in range(int(rng.integers(3, 6))):
            f0 = math.exp(rng.uniform(math.log(30.0), math.log(300.0)))
            level += resonance_db(f, f0, rng.uniform(-12.0, 10.0), rng.uniform(3.0, 12.0))
        level += resonance_db(f, rng.uniform(80.0, 250.0), -rng.uniform(4.0, 10.0), rng.uniform(1.0, 3.0))
    # Ripple: noise smoothed over about 1/12 octave.
    noise = rng.normal(0.0, 0.6, f.size)
    kernel = np.hanning(9)
    level += np.convolve(noise, kernel / kernel.sum(), mode="same")
    level += 85.0
    lo = max(20.0, hp * 1.2)
    hi = 16000.0
    target_tilt = 0.0 if not room else -0.8
    return name, f, level, lo, hi, target_tilt


SET = [
    ("speaker-1", 11, False), ("speaker-2", 12, False), ("speaker-3", 13, False),
    ("speaker-4", 14, False), ("speaker-5", 15, False),
    ("room-1", 21, True), ("room-2", 22, True), ("room-3", 23, True),
    ("room-4", 24, True), ("room-5", 25, True),
]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, seed, room in SET:
        name, f, level, lo, hi, tilt = make(name, seed, room)
        with open(os.path.join(out, name + ".txt"), "w") as fh:
            fh.write("# range %.1f %.1f target tilt %.2f\n" % (lo, hi, tilt))
            for x, y in zip(f, level):
                fh.write("%.4f %.4f\n" % (x, y))
    return 0


if __name__ == "__main__":
    sys.exit(main())
