"""Shared helpers of the data-file generators."""

import sys

# The sample rates the example parameter files are made for: (rate in Hz, the rate's text
# in file names). 44.1 kHz files carry "44" in their names.
SAMPLE_RATES = [
    (32000.0, "32"),
    (44100.0, "44"),
    (48000.0, "48"),
    (96000.0, "96"),
    (192000.0, "192"),
]


def rate_text(fs):
    """48000 -> "48 kHz", 44100 -> "44.1 kHz"."""
    return "%g kHz" % (fs / 1000.0)


def write_or_check(path, data, check):
    """Write data to path, or with check only compare it. Returns 1 when a checked file
    is out of date, else 0."""
    if check:
        try:
            with open(path, "rb") as f:
                current = f.read()
        except OSError:
            current = None
        if current != data:
            print("%s is out of date; run %s" % (path, sys.argv[0]), file=sys.stderr)
            return 1
        print("%s is up to date" % path)
        return 0
    with open(path, "wb") as f:
        f.write(data)
    print("wrote %s" % path)
    return 0
