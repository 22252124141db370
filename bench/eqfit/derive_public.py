#!/usr/bin/python3
"""Makes the bench's CSV (frequency, raw, target) from public measurements:

    derive_public.py MEASUREMENT.csv TARGET.csv left|right OUT.csv
        a headphone measurement as Audio Science Review publishes it (CSV: two title
        lines, "X,Y,X,Y", "Hz,dBSPL,Hz,dBSPL", then left and right columns) and a target
        curve as AutoEq publishes it (frequency,raw);
    derive_public.py MEASUREMENT.txt flat - OUT.csv
        a loudspeaker curve as ExportSpinoramaData writes it (a header line 'Freq "Listening
        Window"', then "frequency level" lines), fitted to a flat target.

Rows are kept as they are, one at least 1/24 octave above the last one kept, from 20 Hz
to 20 kHz; rows without numbers (the trailing "Ch1,N/A" lines, the header) are passed
over. The target is interpolated over log frequency at the kept rows. Nothing else is
changed.
"""
import csv
import math
import sys


def numbers(row, columns):
    try:
        return [float(row[c]) for c in columns]
    except (ValueError, IndexError):
        return None


def main():
    measurement, target, side, out = sys.argv[1:5]
    if target == "flat":
        with open(measurement) as fh:
            rows = [numbers(line.split(), (0, 1)) for line in fh]
        t = [(1.0, 0.0), (1e6, 0.0)]
    else:
        columns = (0, 1) if side == "left" else (2, 3)
        with open(measurement, newline="") as fh:
            rows = [numbers(r, columns) for r in csv.reader(fh)]
        with open(target, newline="") as fh:
            t = [numbers(r, (0, 1)) for r in csv.reader(fh)]
        t = [r for r in t if r]
    rows = [r for r in rows if r and 20.0 <= r[0] <= 20000.0]
    kept = []
    for f, db in rows:
        if not kept or f >= kept[-1][0] * 2.0 ** (1.0 / 24.0):
            kept.append((f, db))

    def target_at(f):
        if f <= t[0][0]:
            return t[0][1]
        for (f0, d0), (f1, d1) in zip(t, t[1:]):
            if f <= f1:
                return d0 + (d1 - d0) * math.log(f / f0) / math.log(f1 / f0)
        return t[-1][1]

    with open(out, "w") as fh:
        fh.write("frequency,raw,target\n")
        for f, db in kept:
            fh.write("%s,%s,%.4f\n" % (repr(f), repr(db), target_at(f)))


if __name__ == "__main__":
    main()
