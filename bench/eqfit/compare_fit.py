#!/usr/bin/python3
"""The EQ fit next to the reference method, on one set of measurements in one run.

The reference method, written here from its published description: a greedy start
that puts each peaking filter on the largest remaining area between measurement and
target, then SLSQP (scipy) over frequency, Q and gain within the limits, minimising the
RMS error in dB. Its filters are held to the level limits on the chip's coefficients
the same way the fit holds its own, and of its --repeat runs the best is scored (scipy's
SLSQP varies from run to run). Both fits get the same problem: the same grid (1/24 octave over the
fit range), the same level alignment (the mean difference over the range is taken out),
the same filter budget and limits, and the same rules an engineer would ship by: filters
at most at 10 kHz (as the published method has it) and inside the measurement, the
cascade's median level over the range at most 1 dB below 0 dB, its boost counted from
that level, and no boost above that level or 0 dB below the measurement's low roll-off
(where its 1/3-octave smoothed level falls 6 dB under its median over the range). Both
results are scored by bench_eqfit on the coefficients the chip would hold.

This reimplementation is a stronger optimiser than the published code: on twenty-one
public measurements the published code scored a median RMS of 2.0 dB and this one 1.0 dB
(SLSQP with the constraints written out, from a start on the largest areas), so being
at or below it is a harder test than being at or below the published fitter.

    compare_fit.py BENCH_EQFIT [--filters 7] [--repeat 5] [--fs 48000]

Measurements: the synthetic set of make_responses.py, and the public measurements in
data/ (CSV: frequency, raw, target; fitted over 20 Hz .. 16 kHz; sources in
data/SOURCES).

Runs on one core (the process pins itself and its children to the first CPU it may
use; numpy's thread pools are held to one thread).
"""
import os

for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"

import argparse  # noqa: E402
import glob  # noqa: E402
import json  # noqa: E402
import math  # noqa: E402
import statistics  # noqa: E402
import subprocess  # noqa: E402
import sys  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

import warnings  # noqa: E402

import numpy as np  # noqa: E402
from scipy.optimize import minimize  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_responses  # noqa: E402

warnings.filterwarnings("ignore", message="Values in x were outside bounds")

LIMITS = dict(q=(0.5, 10.0), gain=(-15.0, 6.0), boost=6.0, loss=1.0, max_freq=10000.0)


def roll_off_hz(f, level, lo, hi):
    """Where the low roll-off begins: walking up from lo, the first frequency where the
    1/3-octave smoothed level comes within 6 dB of its median over lo..hi (0: none)."""
    grid = log_grid(lo, hi, 48)
    lf = np.log(f)
    dense = np.log(log_grid(f[0], f[-1], 96))
    power = 10.0 ** (np.interp(dense, lf, level) / 10.0)
    half = math.log(2.0) / 6.0
    cum = np.concatenate(([0.0], np.cumsum((power[1:] + power[:-1]) / 2.0 * np.diff(dense))))
    u = np.log(grid)
    a = np.maximum(u - half, dense[0])
    b = np.minimum(u + half, dense[-1])
    mean = (np.interp(b, dense, cum) - np.interp(a, dense, cum)) / np.maximum(b - a, 1e-12)
    smooth = 10.0 * np.log10(mean)
    median = float(np.median(smooth))
    above = np.flatnonzero(smooth >= median - 6.0)
    if len(above) == 0 or above[0] == 0:
        return 0.0
    return float(grid[above[0]])


def log_grid(lo, hi, per_octave):
    n = max(2, int(math.ceil(math.log2(hi / lo) * per_octave)) + 1)
    return lo * (hi / lo) ** (np.arange(n) / (n - 1))


def peaks_db(f, fs, fc, gain, q):
    """Level of cookbook peaking sections (arrays fc, gain, q) at f: rows per filter."""
    fc = np.asarray(fc)[:, None]
    gain = np.asarray(gain)[:, None]
    q = np.asarray(q)[:, None]
    phi = np.sin(np.pi * f / fs) ** 2
    psi = phi * (1.0 - phi)
    w0 = 2.0 * np.pi * fc / fs
    phi0 = np.sin(w0 / 2.0) ** 2
    beta = (np.sin(w0) / (2.0 * q)) ** 2
    a2 = 10.0 ** (gain / 20.0)
    p = (phi0 - phi) ** 2
    return 10.0 * np.log10((p + beta * a2 * psi) / (p + beta / a2 * psi))


def q_from_octaves(n):
    n = max(n, 0.05)
    return math.sqrt(2.0 ** n) / (2.0 ** n - 1.0)


def anchor_fit(f, dev, fs, n_filters, flim, roll_off=0.0):
    """Greedy start on the largest remaining area, then SLSQP. dev = measured - target."""
    qlo, qhi = LIMITS["q"]
    glo, ghi = LIMITS["gain"]
    ghi = min(ghi, LIMITS["boost"])
    logf = np.log2(f)
    filters = []
    total = np.zeros_like(f)
    for _ in range(n_filters):
        r = dev + total
        r = r - r.mean()
        sign = np.sign(r)
        # Regions between sign changes; each one's area in dB x octaves.
        edges = np.flatnonzero(np.diff(sign) != 0) + 1
        starts = np.concatenate(([0], edges))
        ends = np.concatenate((edges, [len(r)]))
        best = None
        for s, e in zip(starts, ends):
            seg = slice(s, e)
            width = logf[e - 1] - logf[s] + (logf[1] - logf[0])
            area = np.abs(r[seg]).sum() * (logf[1] - logf[0])
            centre = s + int(np.argmax(np.abs(r[seg])))
            if not (flim[0] <= f[centre] <= flim[1]):
                continue
            if best is None or area > best[0]:
                best = (area, centre, width)
        if best is None:
            break
        _, c, width = best
        fc = float(np.clip(f[c], flim[0], flim[1]))
        gain = float(np.clip(-r[c], glo, ghi))
        q = float(np.clip(q_from_octaves(width), qlo, qhi))
        filters.append((fc, gain, q))
        total = total + peaks_db(f, fs, [fc], [gain], [q])[0]

    k = len(filters)
    x0 = np.array([[math.log(fc), g, math.log(q)] for fc, g, q in filters]).ravel()
    bounds = [(math.log(flim[0]), math.log(flim[1])), (glo, ghi), (math.log(qlo), math.log(qhi))] * k

    def levels(x):
        x = x.reshape(k, 3)
        return peaks_db(f, fs, np.exp(x[:, 0]), x[:, 1], np.exp(x[:, 2])).sum(axis=0)

    def rms(x):
        e = dev + levels(x)
        e = e - e.mean()
        return math.sqrt(float(np.mean(e * e)))

    below = f < roll_off
    cons = [{"type": "ineq", "fun": lambda x: np.median(levels(x)) + LIMITS["loss"]},
            {"type": "ineq", "fun": lambda x: LIMITS["loss"] - np.median(levels(x))},
            {"type": "ineq", "fun": lambda x: LIMITS["boost"] + np.median(levels(x)) - levels(x)}]
    if below.any():
        cons.append({"type": "ineq",
                     "fun": lambda x: max(float(np.median(levels(x))), 0.0) - levels(x)[below]})
    res = minimize(rms, x0, method="SLSQP", bounds=bounds, constraints=cons,
                   options={"maxiter": 300, "ftol": 1e-7})
    x = res.x.reshape(k, 3)
    return [(math.exp(a), b, math.exp(c)) for a, b, c in x]


def read_response(path):
    """frequency, level, fit range, target levels."""
    if path.endswith(".csv"):
        data = np.loadtxt(path, delimiter=",", skiprows=1)
        return data[:, 0], data[:, 1], 20.0, 16000.0, data[:, 2]
    with open(path) as fh:
        head = fh.readline().split()
    lo, hi, tilt = float(head[2]), float(head[3]), float(head[6])
    data = np.loadtxt(path, comments="#")
    return data[:, 0], data[:, 1], lo, hi, tilt * np.log2(data[:, 0] / 1000.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench_eqfit")
    ap.add_argument("--filters", type=int, default=7)
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--fs", type=float, default=48000.0)
    args = ap.parse_args()

    cpu = min(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})

    work = tempfile.mkdtemp(prefix="eqfit-bench-")
    make_responses_dir = os.path.join(work, "synthetic")
    sys.argv = ["make_responses.py", make_responses_dir]
    make_responses.main()
    files = sorted(glob.glob(os.path.join(make_responses_dir, "*.txt")))
    files += sorted(glob.glob(os.path.join(HERE, "data", "*.csv")))

    rows = []
    for path in files:
        name = os.path.splitext(os.path.basename(path))[0]
        freq, level, lo, hi, target = read_response(path)
        flim = (max(lo, freq[0]), min(hi, freq[-1], LIMITS["max_freq"]))
        problem = os.path.join(work, name + ".problem")
        np.savetxt(problem, np.column_stack((freq, level, target)), fmt="%.6f")
        common = ["--fs", str(args.fs), "--filters", str(args.filters), "--range", "%g:%g" % (lo, hi),
                  "--freq", "%g:%g" % flim, "--q", "%g:%g" % LIMITS["q"],
                  "--gain", "%g:%g" % LIMITS["gain"], "--max-boost", str(LIMITS["boost"])]
        ours = json.loads(subprocess.run([args.bench_eqfit, problem] + common + ["--repeat", str(args.repeat)],
                                         check=True, capture_output=True, text=True).stdout)
        # The reference method on the same grid and alignment.
        grid = log_grid(lo, hi, 24)
        lf = np.log(freq)
        dev = np.interp(np.log(grid), lf, level) - np.interp(np.log(grid), lf, target)
        # scipy's SLSQP does not give the same result twice from the same start (its
        # workspace is not all set before use): each run is scored and the best one kept.
        times = []
        theirs = None
        for _ in range(args.repeat):
            t0 = time.perf_counter()
            filters = anchor_fit(grid, dev, args.fs, args.filters, flim, roll_off_hz(freq, level, lo, hi))
            times.append(time.perf_counter() - t0)
            ffile = os.path.join(work, name + ".filters")
            np.savetxt(ffile, np.array(filters), fmt="%.6f")
            scored = json.loads(subprocess.run([args.bench_eqfit, problem] + common + ["--score", ffile],
                                               check=True, capture_output=True, text=True).stdout)
            if theirs is None or scored["rms"] < theirs["rms"]:
                theirs = scored
        rows.append((name, ours["rms_before"], theirs["rms"], ours["rms"], theirs["max"], ours["max"],
                     statistics.median(times), ours["seconds"]))

    print("%d peaking filters, fs %.0f Hz, Q %g..%g, gain %g..%g dB, max boost %g dB above the level, "
          "level loss %g dB, filters up to %g Hz, no boost below the roll-off, one core (CPU %d)"
          % (args.filters, args.fs, *LIMITS["q"], *LIMITS["gain"], LIMITS["boost"], LIMITS["loss"],
             LIMITS["max_freq"], cpu))
    print()
    print("| measurement | RMS before | RMS reference | RMS ours | max reference | max ours "
          "| time reference | time ours | ours/reference |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        print("| %s | %.2f dB | %.3f dB | %.3f dB | %.2f dB | %.2f dB | %.0f ms | %.1f ms | %.3f |"
              % (r[0], r[1], r[2], r[3], r[4], r[5], r[6] * 1e3, r[7] * 1e3, r[7] / r[6]))
    t_ref = statistics.median(r[6] for r in rows)
    t_ours = statistics.median(r[7] for r in rows)
    worse = [r[0] for r in rows if r[3] > r[2] + 1e-4]
    print()
    print("median fit time: reference %.0f ms, ours %.1f ms (ratio %.3f)" % (t_ref * 1e3, t_ours * 1e3, t_ours / t_ref))
    print("RMS at or below the reference on every measurement: %s" % ("yes" if not worse else "no: " + ", ".join(worse)))
    fast = t_ours <= t_ref / 3.0
    print("median time at most a third of the reference's: %s" % ("yes" if fast else "no"))
    return 0 if not worse and fast else 1


if __name__ == "__main__":
    sys.exit(main())
