#!/usr/bin/env python3
"""Writes data/VQM7740Init.cfg, the defaults the tool loads when the device cannot be read.

The register sizes and names come from data/VQM7740.addr; the values come from the
DEFAULTS table below. Every register a whole-configuration file saves is written, plus
the clock control register 0x00, in subaddress order, in the same form the tool itself
writes (name line, then "Xss bb bb ... " with CR LF line ends).

The values make the chip pass audio unchanged: unity input mixer and output mapping,
pass-through biquads, 0 dB volumes, no mutes, tone bypassed and flat, loudness and
compression off.

Usage (standard library only):
    python3 data/tools/make_init_cfg.py            write the file
    python3 data/tools/make_init_cfg.py --check    exit 1 if the file is not up to date
"""

import argparse
import datafiles
import os
import sys

DATA_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MAP_FILE = os.path.join(DATA_DIR, "VQM7740.addr")
OUT_FILE = os.path.join(DATA_DIR, "VQM7740Init.cfg")

MAX_REGISTER_BYTES = 52
MAP_LINE_LIMIT = 126  # characters before the line feed; longer lines are read in pieces


# ---------------------------------------------------------------------------
# Number formats
# ---------------------------------------------------------------------------

def q523(x, selector=0):
    """One 32-bit word in the 5.23 format (1.0 = 00 80 00 00), most significant byte
    first. selector (0-7), when given, goes into bits 31-28 (output mapping words)."""
    n = int(x * (1 << 23))  # truncation toward zero, as the tool converts
    n = max(-(1 << 27), min((1 << 27) - 1, n))
    word = n & 0xFFFFFFFF
    if selector:
        word = (word & 0x0FFFFFFF) | (selector << 28)
    return list(word.to_bytes(4, "big"))


def q2523(x):
    """One 64-bit value in the 25.23 format (1.0 = 00 00 00 00 00 80 00 00)."""
    n = int(x * (1 << 23))
    n = max(-(1 << 47), min((1 << 47) - 1, n))
    return list((n & 0xFFFFFFFFFFFFFFFF).to_bytes(8, "big"))


def u32(n):
    """An unsigned 32-bit integer, most significant byte first."""
    return list(n.to_bytes(4, "big"))


def words(*values):
    """Consecutive 5.23 words."""
    out = []
    for v in values:
        out += q523(v)
    return out


def zeros(count):
    return [0] * count


PASS_THROUGH_BIQUAD = words(1.0, 0.0, 0.0, 0.0, 0.0)  # b0 b1 b2 a1 a2

# ---------------------------------------------------------------------------
# Default values, block by block. Keys are subaddresses; each value is the
# register's bytes in device order.
# ---------------------------------------------------------------------------

DEFAULTS = {}

# Clock control: first byte = sample-rate code << 5 | MCLK ratio code << 2.
# 48 kHz (code 3) at 256 x fs (code 3) -> 0x6C, so that an offline session shows and
# graphs at 48 kHz.
DEFAULTS[0x00] = [(3 << 5) | (3 << 2)]

# Serial data format: 5 = I2S 24 bits (also the tool's reading of an unknown code).
DEFAULTS[0x0E] = [0x05]

# Channel mutes: all eight channels playing.
DEFAULTS[0x0F] = [0x00]

# Bank switch control: byte 0 kept 0, mode 0 (Manual Bank 1), every sample rate
# assigned to bank 1 (bank-1 bits all set in byte 2, bank-2 bits all clear in byte 3).
# This is the value the bank panel writes from its start position.
DEFAULTS[0x40] = [0x00, 0x00, 0xFF, 0x00]

# Input mixer: DAP channel n takes serial input channel n (word n) at 1.0.
for n in range(1, 9):
    DEFAULTS[0x40 + n] = words(*[1.0 if k == n else 0.0 for k in range(1, 9)])

# Bass management: no cross-feed into the sub or into the front pair; channels 7 and 8
# run through their whole biquad chain (inline path 1.0, bypass path 0).
DEFAULTS[0x49] = words(0.0)  # Ch1 to Ch8
DEFAULTS[0x4A] = words(0.0)  # Ch2 to Ch8
DEFAULTS[0x4B] = words(0.0)  # Ch7 to Ch1 and Ch2
DEFAULTS[0x4C] = words(0.0)  # Ch7 BQ2 bypass
DEFAULTS[0x4D] = words(1.0)  # Ch7 BQ2 inline
DEFAULTS[0x4E] = words(0.0)  # Ch8 to Ch1 and Ch2
DEFAULTS[0x4F] = words(0.0)  # Ch8 BQ2 bypass
DEFAULTS[0x50] = words(1.0)  # Ch8 BQ2 inline

# Equaliser: all 56 biquads (channel c, biquad q at 0x51 + 7(c-1) + (q-1)) pass-through.
for sub in range(0x51, 0x89):
    DEFAULTS[sub] = list(PASS_THROUGH_BIQUAD)

# Tone stage of each DAP channel bypassed: first word (bypass path) 1.0, second word
# (path through the tone stage) 0. This matches the in-line buttons' OFF start state.
for c in range(1, 9):
    DEFAULTS[0x88 + c] = words(1.0, 0.0)

# Loudness off: G = 0 and O = 0 (LG and LO 0 as well).
DEFAULTS[0x91] = q523(0.0)   # LG
DEFAULTS[0x92] = q2523(0.0)  # LO
DEFAULTS[0x93] = q523(0.0)   # G
DEFAULTS[0x94] = q2523(0.0)  # O
# Loudness filter: pass-through biquad (unused while loudness is off).
DEFAULTS[0x95] = list(PASS_THROUGH_BIQUAD)

# Compression off on both compressors ("No DRC" control word), detectors at rest
# (alpha 0, 1 - alpha = 1.0), threshold, slope and offset 0.
for control, energy in ((0x96, 0x98), (0x97, 0x9D)):
    DEFAULTS[control] = u32(0x00000000)
    DEFAULTS[energy] = words(0.0, 1.0)                        # alpha E, 1 - alpha E
    DEFAULTS[energy + 1] = q2523(0.0)                         # T
    DEFAULTS[energy + 2] = q523(0.0)                          # K
    DEFAULTS[energy + 3] = q2523(0.0)                         # O
    DEFAULTS[energy + 4] = words(0.0, 1.0, 0.0, 1.0)          # alpha A, 1 - A, alpha D, 1 - D
# Per-channel DRC path gains, "No DRC" pair: direct path 1.0, compressed path 0.
for sub in range(0xA2, 0xAA):
    DEFAULTS[sub] = words(1.0, 0.0)

# Output mapping: PWM output p takes DAP channel p (selector p - 1 in bits 31-28) at
# 1.0 in word a; the other words select the same channel at gain 0.
for p in range(1, 9):
    count = 3 if p >= 7 else 2
    sel = p - 1
    data = q523(1.0, sel)
    for _ in range(count - 1):
        data += q523(0.0, sel)
    DEFAULTS[0xA9 + p] = data

# Volumes: step 72 = 0 dB (step s means 18 - 0.25 s dB), channels 1-8 and master.
for sub in range(0xD1, 0xDA):
    DEFAULTS[sub] = u32(72)

# Tone: filter set 2 in every group (the lists' start item), bass and treble at
# value 18 = 0 dB in every group.
DEFAULTS[0xDA] = [2, 2, 2, 2]
DEFAULTS[0xDB] = [18, 18, 18, 18]
DEFAULTS[0xDC] = [2, 2, 2, 2]
DEFAULTS[0xDD] = [18, 18, 18, 18]

# Channel configuration: eight-channel mode (D1 clear), other bits 0.
DEFAULTS[0xE0] = u32(0x00000000)

# Saved registers without an entry above (device controls the tool has no panel for)
# are written as zeros of their map size.


# ---------------------------------------------------------------------------
# Which registers go into the file
# ---------------------------------------------------------------------------

def is_saved_register(sub):
    """The registers a whole-configuration file saves."""
    return 0x03 <= sub <= 0x23 or 0x40 <= sub <= 0xB1 or 0xCF <= sub <= 0xE0


EXTRA_REGISTERS = {0x00}  # written although a saved configuration leaves it out


# ---------------------------------------------------------------------------
# Address map
# ---------------------------------------------------------------------------

def read_address_map(path):
    """Returns {subaddress: (byte count, name)} from the map, with checks: one entry per
    line in the form '#slot 0xSS count !name', slot n = subaddress n, every subaddress
    0x00-0xFF exactly once, count 1..52, lines short enough to be read whole, and no
    comment lines after the first entry."""
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("ascii")
    if "\r\n" not in text:
        raise SystemExit("%s: expected CR LF line ends" % path)
    lines = text.replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    regs = {}
    seen_entry = False
    for number, line in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        if len(line) > MAP_LINE_LIMIT:
            raise SystemExit("%s: line longer than %d characters" % (where, MAP_LINE_LIMIT))
        if not line.startswith("#"):
            if seen_entry:
                raise SystemExit("%s: only register lines may follow the first one" % where)
            if "#" in line.split("!", 1)[0]:
                raise SystemExit("%s: '#' in a comment line" % where)
            continue
        seen_entry = True
        head, bang, name = line.partition("!")
        if not bang or not name.strip():
            raise SystemExit("%s: register without a name" % where)
        if "#" in head[1:]:
            raise SystemExit("%s: one register per line" % where)
        fields = head[1:].split(" ")
        fields = [x for x in fields if x]
        if len(fields) != 3:
            raise SystemExit("%s: expected slot, subaddress and byte count" % where)
        slot, sub, count = int(fields[0], 10), int(fields[1], 16), int(fields[2], 10)
        if slot != sub:
            raise SystemExit("%s: slot %d does not match subaddress 0x%02X" % (where, slot, sub))
        if sub in regs:
            raise SystemExit("%s: subaddress 0x%02X listed twice" % (where, sub))
        if not 1 <= count <= MAX_REGISTER_BYTES:
            raise SystemExit("%s: byte count %d out of range" % (where, count))
        regs[sub] = (count, "!" + name)
    missing = [s for s in range(256) if s not in regs]
    if missing:
        raise SystemExit("%s: subaddresses missing: %s" % (path, ", ".join("0x%02X" % s for s in missing)))
    return regs


# ---------------------------------------------------------------------------
# Writer
# ---------------------------------------------------------------------------

def build(regs):
    for sub in DEFAULTS:
        if not (is_saved_register(sub) or sub in EXTRA_REGISTERS):
            raise SystemExit("0x%02X has a default but is not written to the file" % sub)
    out = []
    for sub in range(256):
        if not (is_saved_register(sub) or sub in EXTRA_REGISTERS):
            continue
        count, name = regs[sub]
        data = DEFAULTS.get(sub, zeros(count))
        if len(data) != count:
            raise SystemExit("0x%02X: %d default bytes, the map says %d" % (sub, len(data), count))
        if any(not 0 <= b <= 0xFF for b in data):
            raise SystemExit("0x%02X: byte out of range" % sub)
        out.append(name + "\r\n")
        out.append("X%02x " % sub + "".join("%02x " % b for b in data) + "\r\n")
    return "".join(out).encode("ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing file instead of writing it")
    args = parser.parse_args()
    content = build(read_address_map(MAP_FILE))
    return datafiles.write_or_check(OUT_FILE, content, args.check)

if __name__ == "__main__":
    sys.exit(main())
