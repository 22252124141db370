"""Shared helpers of the data-file generators."""

import sys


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
