#!/usr/bin/python3
"""The library's CPU time (and peak memory where measured) over its peer's,
from repetitions of LibraryPeersBenchmark interleaved at random, so that a
machine whose load changes meets both sides alike.

    ratios.py [--repetitions N] [--filter REGEX] [benchmark program]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "..", "build", "benchmarks", "LibraryPeersBenchmark")
    parser = argparse.ArgumentParser()
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--filter", default=".")
    parser.add_argument("program", nargs="?", default=default)
    args = parser.parse_args()

    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([args.program, "--benchmark_filter=" + args.filter,
                        "--benchmark_repetitions=%d" % args.repetitions,
                        "--benchmark_enable_random_interleaving=true",
                        "--benchmark_format=console", "--benchmark_out_format=json",
                        "--benchmark_out=" + out.name], check=True, stdout=subprocess.DEVNULL)
        runs = json.load(open(out.name))["benchmarks"]

    # name -> (cpu times, peaks) of the single repetitions
    measured = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        name = run["run_name"].replace("/process_time", "")
        cpu, peaks = measured.setdefault(name, ([], []))
        cpu.append(run["cpu_time"])
        if "peak_MB" in run:
            peaks.append(run["peak_MB"])

    print("%-22s %10s %10s %10s %10s" % ("", "ours ms", "peer ms", "min", "median"))
    for name in sorted(measured):
        if not name.endswith("/ours"):
            continue
        base = name[: -len("/ours")]
        peer = measured.get(base + "/peer")
        if not peer:
            continue
        ours_cpu, ours_peaks = measured[name]
        peer_cpu, peer_peaks = peer
        print("%-22s %10.1f %10.1f %10.2f %10.2f" % (
            base, statistics.median(ours_cpu), statistics.median(peer_cpu),
            min(ours_cpu) / min(peer_cpu), statistics.median(ours_cpu) / statistics.median(peer_cpu)))
        if ours_peaks and peer_peaks:
            print("%-22s %10.1f %10.1f %10.2f %10.2f" % (
                base + " peak MB", statistics.median(ours_peaks), statistics.median(peer_peaks),
                min(ours_peaks) / min(peer_peaks), statistics.median(ours_peaks) / statistics.median(peer_peaks)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
