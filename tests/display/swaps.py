#!/usr/bin/env python3
"""Judges what a program asked of a display that waits for its refresh, from
the log the emulated driver (emulation/RefreshWait.cpp) wrote while the program ran.

Verdicts, none of which depend on how fast the machine is:
  - there are swaps after the first frame (the program drew while running);
  - no swap after a drawable's first would wait: the interval in force is 0,
    since the display offers a way out;
  - no interval call went to an extension the screen does not list.
Figures, printed only: how the frames fell on the screen's refresh periods.

Usage: swaps.py LOG SCREEN_HZ LABEL   (LABEL starts each line printed);
refresh.py calls judge() for each display it runs.
"""

import statistics
import sys


def read_log(path):
    swaps, calls = [], []
    with open(path) as log:
        for line in log:
            fields = line.split()
            if fields[0] == "swap":
                swaps.append({"time": float(fields[1]), "drawable": fields[2], "interval": int(fields[3]),
                              "set_by": fields[4], "hz": float(fields[5])})
            elif fields[0] == "set":
                calls.append({"time": float(fields[1]), "drawable": fields[2], "entry": fields[3],
                              "value": int(fields[4]), "verdict": fields[5]})
    return swaps, calls


def after_first_frame(swaps):
    """The swaps after each drawable's first."""
    seen, later = set(), []
    for swap in swaps:
        if swap["drawable"] in seen:
            later.append(swap)
        seen.add(swap["drawable"])
    return later


def faults(swaps, calls):
    """What the program asked for that a display with a way out would hold against it."""
    found = []
    later = after_first_frame(swaps)
    if not later:
        found.append(f"no swap after the first frame ({len(swaps)} swaps in all)")
    waiting = [swap for swap in later if swap["interval"] > 0]
    if waiting:
        first = waiting[0]
        found.append(f"{len(waiting)} of {len(later)} swaps after the first frame would wait for the refresh "
                     f"(first: interval {first['interval']}, set by {first['set_by']})")
    for call in calls:
        if call["verdict"] == "unlisted":
            found.append(f"glXSwapInterval{call['entry']}({call['value']}) called, "
                         "but the screen does not list its extension")
    return found


def pacing_figures(swaps, screen_hz):
    """Per refresh in force: frame intervals, in the screen's refresh periods."""
    period = 1.0 / screen_hz
    lines = []
    for hz in sorted({swap["hz"] for swap in swaps}):
        times = [swap["time"] for swap in swaps if swap["hz"] == hz]
        intervals = [b - a for a, b in zip(times, times[1:])]
        if not intervals:
            continue
        one = sum(1 for interval in intervals if interval < 1.5 * period)
        refresh = f"display at {hz:g} Hz" if hz > 0 else "no refresh wait"
        lines.append(f"{refresh}: {len(times)} frames, {100.0 * one / len(intervals):.0f} % of "
                     f"{len(intervals)} intervals within one {screen_hz:g} Hz period, "
                     f"median {1000.0 * statistics.median(intervals):.1f} ms")
    return lines


def judge(path, screen_hz, label):
    """Prints the figures and faults of one log; 1 when there are faults."""
    swaps, calls = read_log(path)
    entries = sorted({swap["set_by"] for swap in after_first_frame(swaps)})
    print(f"{label} swaps: {len(swaps)}; interval set by: {', '.join(entries) or 'none'}; calls: "
          + (", ".join(f"{c['entry']}({c['value']}) {c['verdict']}" for c in calls) or "none"))
    for line in pacing_figures(swaps, screen_hz):
        print(f"{label} {line}")
    found = faults(swaps, calls)
    for fault in found:
        print(f"FAIL {label} {fault}", file=sys.stderr)
    return 1 if found else 0


def main():
    return judge(sys.argv[1], float(sys.argv[2]), sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
