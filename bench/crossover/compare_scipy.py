#!/usr/bin/python3
"""The crossover designs and the signal path next to scipy.signal, in one run.

Needs numpy and scipy for /usr/bin/python3 (Debian: apt-get install python3-scipy); for
the bench only, the program and its tests do not use them. Exits 2 without them.

    compare_scipy.py BENCH_CROSSOVER [--repeat 51]

BENCH_CROSSOVER (bench/crossover/bench_crossover.cpp) prints every design the bench
checks (Butterworth 1-8, Linkwitz-Riley 2, 4, 8, Bessel 1-8 in the phase, delay and
magnitude normalisations; low and high pass; 80 Hz, 2 kHz and 12 kHz; 44.1, 48, 96 and
192 kHz) with its ideal and its quantised sections, and the level and group delay of the
quantised sections from the program's response engine. This script checks:

  design     the ideal sections against scipy.signal.butter and scipy.signal.bessel
             (norm='phase', 'delay', 'mag'; output='sos', fs=rate: the analog prototype,
             the crossover prewarped, the bilinear transform), Linkwitz-Riley against a
             Butterworth of half the order twice; both cascades evaluated by sosfreqz
  response   the program's level of the quantised sections against sosfreqz on the same
             coefficients (<= 1e-6 dB)
  delay      the program's group delay against the sum of scipy.signal.group_delay over
             the same sections (<= 1e-6 s), and against the closed form of the sections'
             poles and zeros (numpy.roots; each root at r e^(j theta) contributes
             Re(u / (1 - u)), u = r e^(j (theta - omega)), with the sign of a pole or a zero)
             (<= 1e-6 s). group_delay works on the polynomial b(z) a(1/z), which cancels for
             sections whose poles and zeros crowd z = 1 (a low high pass at 96 and 192 kHz):
             points where it is more than 1e-7 s from the closed form are counted and left
             out of that column, and the closed form's column covers them.

Levels and phases are compared where the level is above -120 dB: below that both are
rounding noise of a stop band. Then the time to compute all eight outputs from input A at
192 kHz on a 1/48-octave grid (SignalPath: each DAP channel's seven biquads, the output
words, the complex response and the exact group delay of every output) against scipy doing
the same: sosfreqz of each channel's seven sections, the outputs summed from them, and the
group delay of every output from its unwrapped phase (np.gradient), as scipy gives no
group delay of a sum. Medians of --repeat runs each, one process each, one after the other.
Exits 1 when a figure is over its limit.
"""
import argparse
import json
import math
import statistics
import subprocess
import sys
import time

try:
    import numpy as np
    import scipy
    import scipy.signal as sig
except ImportError as error:
    sys.stderr.write(
        "compare_scipy.py needs numpy and scipy for this interpreter "
        "(Debian: apt-get install python3-scipy, then run it with /usr/bin/python3): "
        f"{error}\n")
    sys.exit(2)

FLOOR_DB = -120.0
LIMIT_DB = 1e-6
LIMIT_S = 1e-6


def to_sos(sections):
    """The chip's sense (a1, a2 added) to scipy's (a = 1, -a1, -a2)."""
    return np.array([[b0, b1, b2, 1.0, -a1, -a2] for b0, b1, b2, a1, a2 in sections])


def reference_sos(d):
    n, fc, fs, btype = d["order"], d["fc"], d["fs"], d["pass"]
    family = d["family"]
    if family == "butter":
        return sig.butter(n, fc, btype, fs=fs, output="sos")
    if family == "lr":
        half = sig.butter(n // 2, fc, btype, fs=fs, output="sos")
        return np.vstack([half, half])
    norm = family.split("-")[1]
    return sig.bessel(n, fc, btype, norm=norm, fs=fs, output="sos")


def response(sos, hz, fs):
    return sig.sosfreqz(sos, worN=hz, fs=fs)[1]


def group_delay_s(sos, hz, fs):
    total = np.zeros(len(hz))
    for row in sos:
        total += sig.group_delay((row[:3], row[3:]), w=hz, fs=fs)[1]
    return total / fs


def group_delay_roots_s(sections, hz, fs):
    """The sections' group delay from their poles and zeros (chip sense in)."""
    e = np.exp(-2j * np.pi * np.asarray(hz) / fs)
    tau = np.zeros(len(hz))

    def roots(c):
        c = list(c)
        while len(c) > 1 and c[-1] == 0.0:
            c.pop()
        return np.roots(c) if len(c) > 1 else []

    for b0, b1, b2, a1, a2 in sections:
        for q in roots([b0, b1, b2]):
            u = q * e
            tau -= np.real(u / (1 - u))
        for p in roots([1.0, -a1, -a2]):
            u = p * e
            tau += np.real(u / (1 - u))
    return tau / fs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench")
    parser.add_argument("--repeat", type=int, default=51)
    args = parser.parse_args()
    run = subprocess.run([args.bench, "--repeat", str(args.repeat)], check=True,
                         capture_output=True, text=True)
    data = json.loads(run.stdout)

    rows = {}
    worst = {"design_db": 0.0, "design_deg": 0.0, "db": 0.0, "gd": 0.0, "gd_roots": 0.0}
    points = 0
    scipy_off = 0
    for d in data["designs"]:
        hz = np.array(d["hz"])
        fs = d["fs"]
        ref = response(reference_sos(d), hz, fs)
        ours_ideal = response(to_sos(d["ideal"]), hz, fs)
        chip = to_sos(d["chip"])
        scipy_chip = response(chip, hz, fs)
        level = 20 * np.log10(np.abs(ref))
        keep = level > FLOOR_DB
        design_db = np.max(np.abs(20 * np.log10(np.abs(ours_ideal[keep] / ref[keep]))))
        design_deg = np.max(np.abs(np.angle(ours_ideal[keep] / ref[keep], deg=True)))
        chip_level = 20 * np.log10(np.abs(scipy_chip))
        keep_chip = chip_level > FLOOR_DB
        ours_db = np.array([math.nan if v is None else v for v in d["db"]])
        ours_gd = np.array([math.nan if v is None else v for v in d["gd"]])
        db = np.max(np.abs(ours_db[keep_chip] - chip_level[keep_chip]))
        scipy_gd = group_delay_s(chip, hz, fs)
        roots_gd = group_delay_roots_s(d["chip"], hz, fs)
        trusted = keep_chip & (np.abs(scipy_gd - roots_gd) <= 1e-7)
        points += int(np.count_nonzero(keep_chip))
        key = (d["family"], fs)
        r = rows.setdefault(key, {"designs": 0, "design_db": 0.0, "design_deg": 0.0,
                                  "db": 0.0, "gd": 0.0, "gd_roots": 0.0, "off": 0})
        r["off"] += int(np.count_nonzero(keep_chip & ~trusted))
        scipy_off += int(np.count_nonzero(keep_chip & ~trusted))
        gd = np.max(np.abs(ours_gd[trusted] - scipy_gd[trusted])) if trusted.any() else 0.0
        gd_roots = np.max(np.abs(ours_gd[keep_chip] - roots_gd[keep_chip]))
        r["designs"] += 1
        for name, value in (("design_db", design_db), ("design_deg", design_deg),
                            ("db", db), ("gd", gd), ("gd_roots", gd_roots)):
            r[name] = max(r[name], value)
            worst[name] = max(worst[name], value)

    names = {"butter": "Butterworth 1-8", "lr": "Linkwitz-Riley 2, 4, 8",
             "bessel-phase": "Bessel 1-8, phase", "bessel-delay": "Bessel 1-8, delay",
             "bessel-mag": "Bessel 1-8, magnitude"}
    print(f"scipy {scipy.__version__}, numpy {np.__version__}; levels above {FLOOR_DB:g} dB")
    print()
    print("| filters | rate | designs | design vs scipy, dB | design vs scipy, degrees "
          "| level vs sosfreqz, dB | group delay vs group_delay, s "
          "| points group_delay misses | group delay vs poles and zeros, s |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for (family, fs), r in sorted(rows.items(), key=lambda kv: (list(names).index(kv[0][0]),
                                                                kv[0][1])):
        print(f"| {names[family]} | {fs / 1000:g} kHz | {r['designs']} | {r['design_db']:.1e} "
              f"| {r['design_deg']:.1e} | {r['db']:.1e} | {r['gd']:.1e} | {r['off']} "
              f"| {r['gd_roots']:.1e} |")
    print()
    print(f"{points} points compared; scipy's group_delay is more than 1e-7 s from the "
          f"poles' and zeros' closed form at {scipy_off} of them.")

    # The same work as the signal path: eight outputs from their channels at 192 kHz.
    t = data["timing"]
    hz = np.array(t["hz"])
    fs = t["fs"]
    channels = {int(k): to_sos(v) for k, v in t["channels"].items()}
    omega = 2 * np.pi * hz

    def scipy_work():
        h = {n: response(sos, hz, fs) for n, sos in channels.items()}
        outputs = []
        for words in t["outputs"]:
            total = sum(h[n] for n in words)
            delay = -np.gradient(np.unwrap(np.angle(total)), omega)
            outputs.append((total, delay))
        return outputs

    times = []
    for _ in range(args.repeat):
        start = time.perf_counter()
        outputs = scipy_work()
        times.append((time.perf_counter() - start) * 1000)
    same = max(np.max(np.abs(20 * np.log10(np.abs(outputs[0][0])) - np.array(t["db_S"]))),
               np.max(np.abs(20 * np.log10(np.abs(outputs[6][0])) - np.array(t["db_Y"]))))
    ours, theirs = t["median_ms"], statistics.median(times)
    print()
    print(f"All eight outputs from one input, {fs / 1000:g} kHz, {t['points']} points "
          f"(1/48 octave, 20 Hz to fs/2), medians of {args.repeat} runs "
          f"(outputs S and Y agree to {same:.1e} dB):")
    print()
    print("| work | median | ratio to scipy |")
    print("|---|---:|---:|")
    print(f"| SignalPath: 8 outputs, complex response and exact group delay | {ours:.3f} ms "
          f"| {ours / theirs:.3f} |")
    print(f"| scipy: sosfreqz per channel, 8 sums, group delay from the phase | {theirs:.3f} ms "
          f"| 1 |")
    failed = [name for name, limit in (("db", LIMIT_DB), ("gd", LIMIT_S),
                                       ("gd_roots", LIMIT_S)) if worst[name] > limit]
    if worst["design_db"] > LIMIT_DB:
        failed.append("design_db")
    if failed:
        print(f"\nover the limit: {', '.join(failed)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
