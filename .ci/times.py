#!/usr/bin/python3
"""Where a build's and a test run's time went.

    times.py BUILD_DIR [COUNT]

From ninja's log (BUILD_DIR/.ninja_log) the seconds of every step, as
it last ran, summed and the COUNT (20) slowest; from CTest's log of the last
run (BUILD_DIR/Testing/Temporary/LastTest.log) the same of every test. A
step with several outputs is one step."""

import os
import re
import sys


def build_steps(build):
    """(seconds, first output) of each step of the last build."""
    path = os.path.join(build, ".ninja_log")
    if not os.path.exists(path):
        return []
    latest = {}
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 5:
                latest[fields[3]] = (int(fields[0]), int(fields[1]), fields[4])
    steps = {}
    for output, (start, end, command) in latest.items():
        steps.setdefault((start, end, command), []).append(output)
    return [((end - start) / 1000, min(outputs)) for (start, end, _), outputs in steps.items()]


def test_times(build):
    """(seconds, name) of each test of the last run."""
    path = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as log:
        text = log.read()
    found = re.finditer(r"^\d+/\d+ Testing: (.*?)$.*?^Test time = +([0-9.]+) sec", text, re.S | re.M)
    return [(float(m.group(2)), m.group(1)) for m in found]


def show(title, rows, count):
    if not rows:
        return
    rows.sort(reverse=True)
    print("%s: %d, %.0f s in all; the %d slowest:" % (title, len(rows), sum(r[0] for r in rows), count))
    for seconds, name in rows[:count]:
        print("  %7.1f s  %s" % (seconds, name))


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 20
    show("Build steps", build_steps(sys.argv[1]), count)
    show("Tests", test_times(sys.argv[1]), count)


if __name__ == "__main__":
    main()
