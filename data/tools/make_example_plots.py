#!/usr/bin/env python3
"""Draws the plots and fills the parameter tables of the three example documents.

The documents VQM7740EQ.PDF, VQM7740DRC.PDF and VQM7740Loudness.PDF are made at build time
from the Markdown in docs/examples/. Their figures and tables must show what the shipped
files really hold, so this script takes them from the same tables and the same quantised
coefficients the generators write (make_eq_files.py, make_dynamics_files.py):

  docs/examples/*.svg   the plots: EQ magnitude responses (dB over log frequency,
                        20 Hz - 20 kHz), the compressors' static input/output curves and
                        time constants, the loudness bass lift at several volumes
  docs/examples/*.md    the blocks between the lines
                            [//]: # (generated: NAME)
                            [//]: # (end generated)
                        are replaced by the tables of NAME; everything else in the
                        Markdown is written by hand and left alone.

Usage (standard library only):
    python3 data/tools/make_example_plots.py            write the plots and tables
    python3 data/tools/make_example_plots.py --check    exit 1 if any of them is stale
"""

import argparse
import cmath
import math
import os
import re
import sys

sys.dont_write_bytecode = True  # keep data/tools free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles  # noqa: E402
import make_dynamics_files as dyn  # noqa: E402
import make_eq_files as eq  # noqa: E402
from make_init_cfg import q523, q2523  # noqa: E402

DOCS_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                         "..", "..", "docs", "examples"))
STEPS = 1 << 23

# ---------------------------------------------------------------------------
# Look: the program's navy, on the white page of our documents.
# ---------------------------------------------------------------------------

NAVY = "#000080"
PLOT_BACKGROUND = "#f3f5fc"
GRID = "#c8d2ee"
MUTED = "#5a6078"
FONT = "DejaVu Sans"
# Five series that stay apart in print and on screen: navy first, then blues and a
# contrast colour or two; dashes help where lines lie on top of each other.
SERIES = [
    (NAVY, ""),
    ("#2c6fd8", "7,3"),
    ("#009aa8", ""),
    ("#8a3ab9", "2,2"),
    ("#d07a00", "9,3,2,3"),
    ("#5a6078", "4,4"),
]

WIDTH, HEIGHT = 640, 360
MARGIN_LEFT, MARGIN_RIGHT, MARGIN_TOP, MARGIN_BOTTOM = 58, 18, 30, 46
LEGEND_ROW = 17
CURVE_PLOT_HEIGHT = 290  # two curves with their tables fit on a page


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def number(v):
    """A coordinate with one decimal, without a trailing .0 and without -0."""
    text = "%.1f" % v
    if text.endswith(".0"):
        text = text[:-2]
    return "0" if text == "-0" else text


class Plot:
    """A line chart: linear or logarithmic x axis, linear y axis, grid, tick labels,
    axis titles, a legend above the plot area and lines clipped to the area."""

    def __init__(self, title, x_label, y_label, x_range, y_range, x_ticks, y_ticks,
                 x_log=False, x_tick_text=None, y_tick_text=None, height=HEIGHT):
        self.height = height
        self.title, self.x_label, self.y_label = title, x_label, y_label
        self.x_range, self.y_range = x_range, y_range
        self.x_ticks, self.y_ticks = x_ticks, y_ticks
        self.x_minor = []
        self.x_log = x_log
        self.x_tick_text = x_tick_text or (lambda v: "%g" % v)
        self.y_tick_text = y_tick_text or (lambda v: "%g" % v)
        self.series = []  # (label, points, colour, dash, width)

    def add(self, label, points, style, width=1.6):
        colour, dash = style
        self.series.append((label, points, colour, dash, width))

    def legend_rows(self):
        rows, row, used = [], [], 0.0
        available = WIDTH - MARGIN_LEFT - MARGIN_RIGHT
        for entry in self.series:
            if entry[0] is None:
                continue
            width = 34 + 6.6 * len(entry[0]) + 14
            if row and used + width > available:
                rows.append(row)
                row, used = [], 0.0
            row.append((entry, used))
            used += width
        if row:
            rows.append(row)
        return rows

    def area(self):
        top = MARGIN_TOP + LEGEND_ROW * len(self.legend_rows()) + 6
        return MARGIN_LEFT, top, WIDTH - MARGIN_RIGHT, self.height - MARGIN_BOTTOM

    def to_x(self, x):
        left, _, right, _ = self.area()
        lo, hi = self.x_range
        if self.x_log:
            t = (math.log10(x) - math.log10(lo)) / (math.log10(hi) - math.log10(lo))
        else:
            t = (x - lo) / (hi - lo)
        return left + t * (right - left)

    def to_y(self, y):
        _, top, _, bottom = self.area()
        lo, hi = self.y_range
        return bottom - (y - lo) / (hi - lo) * (bottom - top)

    def clipped_runs(self, points):
        """The polyline in device coordinates, cut where it leaves the plot area."""
        left, top, right, bottom = self.area()
        device = [(self.to_x(x), self.to_y(y)) for x, y in points
                  if math.isfinite(y) and (not self.x_log or x > 0)]
        runs, run = [], []
        for (x0, y0), (x1, y1) in zip(device, device[1:]):
            segment = clip_segment(x0, y0, x1, y1, left, top, right, bottom)
            if segment is None:
                if run:
                    runs.append(run)
                    run = []
                continue
            (ax, ay), (bx, by) = segment
            if run and (abs(run[-1][0] - ax) > 1e-9 or abs(run[-1][1] - ay) > 1e-9):
                runs.append(run)
                run = []
            if not run:
                run.append((ax, ay))
            run.append((bx, by))
        if run:
            runs.append(run)
        return runs

    def svg(self):
        left, top, right, bottom = self.area()
        out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
               'viewBox="0 0 %d %d" font-family="%s">' % (WIDTH, self.height, WIDTH, self.height, FONT),
               '<rect width="%d" height="%d" fill="#ffffff"/>' % (WIDTH, self.height),
               '<text x="%s" y="19" font-size="13" font-weight="bold" fill="%s">%s</text>'
               % (number(left), NAVY, escape(self.title)),
               '<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>'
               % (number(left), number(top), number(right - left), number(bottom - top),
                  PLOT_BACKGROUND)]
        for x in self.x_minor:
            out.append(self.vertical(x, "#dde3f4", 0.6))
        for x in self.x_ticks:
            out.append(self.vertical(x, GRID, 0.9))
            out.append('<text x="%s" y="%s" font-size="10.5" fill="%s" text-anchor="middle">%s</text>'
                       % (number(self.to_x(x)), number(bottom + 14), NAVY,
                          escape(self.x_tick_text(x))))
        for y in self.y_ticks:
            py = self.to_y(y)
            out.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s"/>'
                       % (number(left), number(py), number(right), number(py),
                          NAVY if y == 0 and self.y_range[0] < 0 else GRID,
                          0.8 if y == 0 and self.y_range[0] < 0 else 0.9))
            out.append('<text x="%s" y="%s" font-size="10.5" fill="%s" text-anchor="end">%s</text>'
                       % (number(left - 5), number(py + 3.5), NAVY, escape(self.y_tick_text(y))))
        for label, points, colour, dash, width in self.series:
            for run in self.clipped_runs(points):
                out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="%s"%s '
                           'stroke-linejoin="round"/>'
                           % (" ".join("%s,%s" % (number(x), number(y)) for x, y in run),
                              colour, width, ' stroke-dasharray="%s"' % dash if dash else ""))
        out.append('<rect x="%s" y="%s" width="%s" height="%s" fill="none" stroke="%s" '
                   'stroke-width="1"/>' % (number(left), number(top), number(right - left),
                                           number(bottom - top), NAVY))
        out.append('<text x="%s" y="%s" font-size="11" fill="%s" text-anchor="middle">%s</text>'
                   % (number((left + right) / 2), number(self.height - 10), NAVY, escape(self.x_label)))
        middle = (top + bottom) / 2
        out.append('<text x="15" y="%s" font-size="11" fill="%s" text-anchor="middle" '
                   'transform="rotate(-90 15 %s)">%s</text>'
                   % (number(middle), NAVY, number(middle), escape(self.y_label)))
        for row_index, row in enumerate(self.legend_rows()):
            y = MARGIN_TOP + row_index * LEGEND_ROW + 6
            for (label, _points, colour, dash, width), offset in row:
                x = left + offset
                out.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s"%s/>'
                           % (number(x), number(y), number(x + 26), number(y), colour, width + 0.4,
                              ' stroke-dasharray="%s"' % dash if dash else ""))
                out.append('<text x="%s" y="%s" font-size="10.5" fill="%s">%s</text>'
                           % (number(x + 32), number(y + 3.5), NAVY, escape(label)))
        out.append("</svg>")
        return ("\n".join(out) + "\n").encode("utf-8")

    def vertical(self, x, colour, width):
        _, top, _, bottom = self.area()
        px = self.to_x(x)
        return ('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s"/>'
                % (number(px), number(top), number(px), number(bottom), colour, width))


def clip_segment(x0, y0, x1, y1, left, top, right, bottom):
    """Liang-Barsky: the part of the segment inside the rectangle, or None."""
    dx, dy = x1 - x0, y1 - y0
    t0, t1 = 0.0, 1.0
    for p, q in ((-dx, x0 - left), (dx, right - x0), (-dy, y0 - top), (dy, bottom - y0)):
        if p == 0:
            if q < 0:
                return None
            continue
        t = q / p
        if p < 0:
            t0 = max(t0, t)
        else:
            t1 = min(t1, t)
        if t0 > t1:
            return None
    return (x0 + t0 * dx, y0 + t0 * dy), (x0 + t1 * dx, y0 + t1 * dy)


def frequency_text(f):
    return "%gk" % (f / 1000.0) if f >= 1000 else "%g" % f


def frequency_axis(plot):
    plot.x_ticks = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]
    plot.x_minor = [m * 10 ** e for e in range(1, 5) for m in range(2, 10)
                    if 20 <= m * 10 ** e <= 20000 and m * 10 ** e not in plot.x_ticks]
    plot.x_tick_text = frequency_text


def log_frequencies(f_max, count=320):
    top = min(20000.0, f_max)
    return [20.0 * (top / 20.0) ** (k / (count - 1)) for k in range(count)]


# ---------------------------------------------------------------------------
# Responses, from the quantised coefficients (integers of 5.23 steps)
# ---------------------------------------------------------------------------

def section_response(steps, fs, f):
    b0, b1, b2, a1, a2 = (n / STEPS for n in steps)
    z1 = cmath.exp(-2j * math.pi * f / fs)
    z2 = z1 * z1
    return (b0 + b1 * z1 + b2 * z2) / (1.0 - a1 * z1 - a2 * z2)


def cascade_db(sections, fs, f):
    h = 1.0
    for s in sections:
        h *= section_response(s, fs, f)
    return 20.0 * math.log10(abs(h))


def design_db(rows, fs, f):
    """The same cascade before quantisation."""
    h = 1.0
    z1 = cmath.exp(-2j * math.pi * f / fs)
    for row in rows:
        b0, b1, b2, a1, a2 = eq.chip_coefficients(*row, fs)
        h *= (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 - a1 * z1 - a2 * z1 * z1)
    return 20.0 * math.log10(abs(h))


def word_value(data):
    """A 5.23 or 25.23 value from its bytes (the top nibble of a 5.23 word is no part of it)."""
    n = int.from_bytes(bytes(data), "big")
    bits = 28 if len(data) == 4 else 48
    n &= (1 << bits) - 1
    if n >= 1 << (bits - 1):
        n -= 1 << bits
    return n / STEPS


# ---------------------------------------------------------------------------
# EQ
# ---------------------------------------------------------------------------

CURVE_TITLES = {"COUNTRY": "Country", "HEAVYROCK": "Heavy rock", "JAZZ": "Jazz",
                "LITEROCK": "Lite rock", "RAP": "Rap"}
TYPE_TEXT = {"peak": "peaking", "lowshelf": "low shelf", "highshelf": "high shelf",
             "highpass": "high-pass", "lowpass": "low-pass", "pass": "pass-through"}


def eq_plot(title, height=HEIGHT):
    plot = Plot(title, "Frequency (Hz)", "Level (dB)", (20.0, 20000.0), (-8.0, 10.0),
                [], list(range(-8, 11, 2)), x_log=True, height=height)
    frequency_axis(plot)
    return plot


def eq_figures():
    out = {}
    overview = eq_plot("Five example curves at 48 kHz (quantised coefficients)")
    for index, (curve, _what, rows) in enumerate(eq.CURVES):
        sections = eq.file_sections(curve, 48000.0, rows)
        points = [(f, cascade_db(sections, 48000.0, f)) for f in log_frequencies(24000.0)]
        overview.add(CURVE_TITLES[curve], points, SERIES[index])

        plot = eq_plot("%s: the five files, one per sample rate" % CURVE_TITLES[curve],
                       height=CURVE_PLOT_HEIGHT)
        for rate_index, (fs, _suffix) in enumerate(datafiles.SAMPLE_RATES):
            sections = eq.file_sections(curve, fs, rows)
            points = [(f, cascade_db(sections, fs, f)) for f in log_frequencies(fs / 2.0)]
            plot.add(datafiles.rate_text(fs), points, SERIES[rate_index])
        out["eq_%s.svg" % curve.lower()] = plot.svg()
    out["eq_overview.svg"] = overview.svg()
    return out


def markdown_table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def eq_blocks():
    blocks = {}
    for curve, _what, rows in eq.CURVES:
        table = []
        for n, (kind, f0, gain_db, q) in enumerate(rows, start=1):
            if kind == "pass":
                table.append(["BQ%d" % n, TYPE_TEXT[kind], "", "", ""])
            elif kind in ("highpass", "lowpass"):
                table.append(["BQ%d" % n, TYPE_TEXT[kind], "%g" % f0, "", "%.3f" % q])
            else:
                table.append(["BQ%d" % n, TYPE_TEXT[kind], "%g" % f0, "%+.1f" % gain_db,
                              "%.3f" % q])
        blocks["eq-curve %s" % curve] = markdown_table(
            ["Biquad", "Type", "Frequency (Hz)", "Gain (dB)", "Q"], table)
    table = []
    for name, fs, curve, _what, rows in eq.files():
        sections = eq.file_sections(name, fs, rows)
        freqs = log_frequencies(fs / 2.0, 240)
        levels = [cascade_db(sections, fs, f) for f in freqs]
        error = max(abs(level - design_db(rows, fs, f)) for level, f in zip(levels, freqs))
        table.append(["`%s`" % name, datafiles.rate_text(fs), CURVE_TITLES[curve],
                      signed(max(levels), 2), signed(min(levels), 2), "%.3f" % error])
    blocks["eq-files"] = markdown_table(
        ["File", "Rate", "Curve", "Highest (dB)", "Lowest (dB)", "Rounding (dB)"], table)
    return blocks


# ---------------------------------------------------------------------------
# DRC
# ---------------------------------------------------------------------------

DB_PER_LOG2 = 20.0 * math.log10(2.0)


def drc_title(design):
    return design[0].replace("%s.DRC774x", "").replace("DRC", "")


def drc_stored(design, fs):
    """The values as the files hold them (after the 5.23 and 25.23 conversion)."""
    v = dyn.drc_parameters(design, fs)
    return {
        "T": word_value(q2523(v["T"])),
        "K": word_value(q523(v["K"])),
        "O": word_value(q2523(v["O"])),
        "energy": word_value(q523(v["energy"])),
        "attack": word_value(q523(v["attack"])),
        "decay": word_value(q523(v["decay"])),
    }


def static_output_db(stored, input_db):
    """Our model of the static curve: below T the gain is O; above it the gain falls by
    K per unit of level over T (levels and gains in log2 units)."""
    level = input_db / DB_PER_LOG2
    gain = stored["O"] + (stored["K"] * (level - stored["T"]) if level > stored["T"] else 0.0)
    return (level + gain) * DB_PER_LOG2


def time_constant_ms(alpha, fs):
    return -1000.0 / (fs * math.log(1.0 - alpha))


def drc_figures():
    plot = Plot("Static curves: output level over input level", "Input level (dBFS)",
                "Output level (dBFS)", (-60.0, 0.0), (-60.0, 0.0),
                list(range(-60, 1, 10)), list(range(-60, 1, 10)))
    plot.add("no compression", [(-60.0, -60.0), (0.0, 0.0)], SERIES[5], width=1.0)
    for index, design in enumerate(dyn.DRC_DESIGNS):
        stored = drc_stored(design, 48000.0)
        xs = [-60.0 + 0.25 * k for k in range(241)]
        plot.add("%s (%g:1 above %g dBFS)" % (drc_title(design), design[1], design[2]),
                 [(x, static_output_db(stored, x)) for x in xs], SERIES[index], width=1.8)
    static = plot.svg()

    plot = Plot("Attack and decay at 48 kHz: share of a level step followed", "Time (ms)",
                "Followed (%)", (0.05, 5000.0), (0.0, 100.0),
                [0.1, 1, 10, 100, 1000], list(range(0, 101, 20)), x_log=True)
    plot.x_minor = [m * 10 ** e for e in range(-2, 4) for m in range(2, 10)
                    if 0.05 <= m * 10 ** e <= 5000]
    plot.x_tick_text = lambda v: "%g" % v
    fs = 48000.0
    times = [0.05 * (5000.0 / 0.05) ** (k / 399) for k in range(400)]
    for index, design in enumerate(dyn.DRC_DESIGNS):
        stored = drc_stored(design, fs)
        colour = SERIES[index][0]
        for which, dash in (("attack", ""), ("decay", "6,3")):
            alpha = stored[which]
            points = [(t, 100.0 * (1.0 - (1.0 - alpha) ** (t * fs / 1000.0))) for t in times]
            plot.add("%s %s" % (drc_title(design), which), points, (colour, dash))
    return {"drc_static.svg": static, "drc_timing.svg": plot.svg()}


def drc_blocks():
    table = []
    for design in dyn.DRC_DESIGNS:
        _name, ratio, threshold, _offset, energy, attack, decay, _what = design
        stored = drc_stored(design, 48000.0)
        table.append([drc_title(design), "%g:1" % ratio, "%g" % threshold,
                      "%.6f" % stored["T"], "%.6f" % stored["K"], "%g" % stored["O"],
                      "%g / %g / %g" % (energy, attack, decay)])
    designs = markdown_table(["Design", "Ratio", "Threshold (dBFS)", "T", "K", "O",
                              "Energy / attack / decay (ms)"], table)
    table = []
    for design in dyn.DRC_DESIGNS:
        for fs, suffix in datafiles.SAMPLE_RATES:
            stored = drc_stored(design, fs)
            table.append(["`%s`" % (design[0] % suffix), datafiles.rate_text(fs)] +
                         ["%.9f (%.3g ms)" % (stored[k], time_constant_ms(stored[k], fs))
                          for k in ("energy", "attack", "decay")])
    files = markdown_table(["File", "Rate", "Alpha E (energy)", "Alpha A (attack)",
                            "Alpha D (decay)"], table)
    return {"drc-designs": designs, "drc-files": files}


# ---------------------------------------------------------------------------
# Loudness
# ---------------------------------------------------------------------------

LOUDNESS_VOLUMES_DB = [0, -10, -20, -30, -40, -50]


def loudness_stored():
    p = dyn.LOUDNESS
    return {"LG": word_value(q523(p["LG"])), "LO": word_value(q2523(p["LO"])),
            "G": word_value(q523(p["G"])), "O": word_value(q2523(p["O"]))}


def loudness_level(volume_db):
    """Our model: the filter's share G * 2^(LG * log2(volume) + LO) + O."""
    s = loudness_stored()
    log2_volume = volume_db / DB_PER_LOG2
    return s["G"] * 2.0 ** (s["LG"] * log2_volume + s["LO"]) + s["O"]


def loudness_db(fs, volume_db, f):
    h = section_response(dyn.loudness_filter_steps(fs), fs, f)
    return 20.0 * math.log10(abs(1.0 + loudness_level(volume_db) * h))


def loudness_plot(title):
    plot = Plot(title, "Frequency (Hz)", "Level change (dB)", (20.0, 20000.0), (-2.0, 12.0),
                [], list(range(-2, 13, 2)), x_log=True)
    frequency_axis(plot)
    return plot


def loudness_figures():
    plot = loudness_plot("Bass lift at 48 kHz for six volume settings")
    for index, volume in enumerate(LOUDNESS_VOLUMES_DB):
        points = [(f, loudness_db(48000.0, volume, f)) for f in log_frequencies(24000.0)]
        plot.add("volume %d dB" % volume, points, SERIES[index])
    volumes = plot.svg()

    plot = loudness_plot("The five files at a volume of -30 dB")
    for index, (fs, _suffix) in enumerate(datafiles.SAMPLE_RATES):
        points = [(f, loudness_db(fs, -30, f)) for f in log_frequencies(fs / 2.0)]
        plot.add(datafiles.rate_text(fs), points, SERIES[index])
    return {"loudness_volume.svg": volumes, "loudness_rates.svg": plot.svg()}


def loudness_blocks():
    p = dyn.LOUDNESS
    s = loudness_stored()
    parameters = markdown_table(
        ["Parameter", "Register", "Value", "Bytes"],
        [["LG (log2 gain)", "0x91", "%g" % s["LG"], "`%s`" % hex_bytes(q523(p["LG"]))],
         ["LO (log2 offset)", "0x92", "%g" % s["LO"], "`%s`" % hex_bytes(q2523(p["LO"]))],
         ["G (gain)", "0x93", "%g" % s["G"], "`%s`" % hex_bytes(q523(p["G"]))],
         ["O (offset)", "0x94", "%g" % s["O"], "`%s`" % hex_bytes(q2523(p["O"]))]])
    table = []
    for fs, suffix in datafiles.SAMPLE_RATES:
        steps = dyn.loudness_filter_steps(fs)
        table.append(["`%s`" % (p["file"] % suffix), datafiles.rate_text(fs)] +
                     ["%.9f" % (n / STEPS) for n in steps])
    files = markdown_table(["File", "Rate", "b0", "b1", "b2", "a1", "a2"], table)
    table = []
    for volume in LOUDNESS_VOLUMES_DB:
        dip, where = min((loudness_db(48000.0, volume, f), f) for f in log_frequencies(24000.0))
        table.append(["%d dB" % volume, "%.3f" % loudness_level(volume)] +
                     [signed(loudness_db(48000.0, volume, f), 1) for f in (20.0, 100.0, 1000.0)] +
                     ["%s at %d Hz" % (signed(dip, 1), int(round(where, -1)))])
    lift = markdown_table(["Volume", "Filter level", "at 20 Hz (dB)", "at 100 Hz (dB)",
                           "at 1 kHz (dB)", "Deepest dip (dB)"], table)
    return {"loudness-parameters": parameters, "loudness-files": files, "loudness-lift": lift}


def signed(value, decimals):
    """A level change with its sign, without a "-0.0" for a tiny negative value."""
    text = "%+.*f" % (decimals, value)
    return "+" + text[1:] if float(text) == 0.0 else text


def hex_bytes(data):
    return " ".join("%02x" % b for b in data)


# ---------------------------------------------------------------------------
# Writing
# ---------------------------------------------------------------------------

DOCUMENTS = [
    ("VQM7740EQ.md", eq_blocks),
    ("VQM7740DRC.md", drc_blocks),
    ("VQM7740Loudness.md", loudness_blocks),
]
BLOCK = re.compile(r"(\[//\]: # \(generated: ([^)]+)\)\n)(.*?)(\[//\]: # \(end generated\)\n)",
                   re.S)


def filled_markdown(path, blocks):
    with open(path, "r", encoding="utf-8") as f:
        text = f.read()
    seen = set()

    def replace(match):
        name = match.group(2)
        if name not in blocks:
            raise SystemExit("%s: no table called '%s'" % (path, name))
        seen.add(name)
        return match.group(1) + "\n" + blocks[name] + "\n\n" + match.group(4)

    text = BLOCK.sub(replace, text)
    missing = sorted(set(blocks) - seen)
    if missing:
        raise SystemExit("%s: no place for the tables %s" % (path, ", ".join(missing)))
    return text.encode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing files instead of writing them")
    args = parser.parse_args()
    stale = 0
    figures = {}
    for make in (eq_figures, drc_figures, loudness_figures):
        figures.update(make())
    for name, data in sorted(figures.items()):
        stale |= datafiles.write_or_check(os.path.join(DOCS_DIR, name), data, args.check)
    for name, blocks in DOCUMENTS:
        path = os.path.join(DOCS_DIR, name)
        stale |= datafiles.write_or_check(path, filled_markdown(path, blocks()), args.check)
    return stale


if __name__ == "__main__":
    sys.exit(main())
