#!/usr/bin/env python3
"""Runs the live-rate harness on one program under its own Xvfb and openbox,
its swaps made to cost 1.5 of its timer's intervals each (the preloaded
library of emulation/, its KESTREL_FAKE_SWAP_COST): frames dearer than a step.
The world keeps its beat when frames start at least twice their cost apart,
so that drawing takes at most half the time and every expiry of the timer is
served: that spacing is judged (from the frames per second, which a loaded
machine can only lower). The ticks the harness counts, against the clock the
program saw, are printed as a figure: on a busy machine the timer loses
expiries to other processes, drawing or not, so they are no verdict.

Usage: slowdraw.py LIVERATE_PATH PROGRAM [PHASE_SECONDS]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from e2e.desktop import Desktop  # noqa: E402
from refresh import figures, started  # noqa: E402  (beside this file)

COST_IN_INTERVALS = 1.5
# Slack on the frame rate the spacing allows, for the pacer's own measure
# of a frame's cost against the emulated one.
RATE_SLACK = 1.05


def interval_of(liverate, program):
    """The program's timer interval in seconds, from the harness's list."""
    listed = subprocess.run([liverate, "--list"], capture_output=True, text=True, timeout=60).stdout
    for line in listed.split("\n"):
        fields = line.split()
        if fields and fields[0] == program:
            return float(fields[2])
    return None


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    liverate, program = argv[:2]
    seconds = int(argv[2]) if len(argv) == 3 else 5
    interval = interval_of(liverate, program)
    if interval is None:
        print(f"FAIL [{program}] the harness lists no timer interval for it", file=sys.stderr)
        return 1
    cost = COST_IN_INTERVALS * interval
    with Desktop() as desktop:
        if not started(desktop, program):
            return 1
        env = dict(desktop.env, KESTREL_FAKE_SWAP_COST=str(cost))
        done = subprocess.run([liverate, program, str(seconds), "running"], env=env, capture_output=True, text=True,
                              timeout=seconds * 3 + 120)
    found = figures(done.stdout, program)
    if done.returncode != 0 or not found:
        print(f"FAIL [{program}] the harness ended with status {done.returncode} and no figures\n{done.stderr}",
              file=sys.stderr)
        return 1
    percent = float(found["ticks%nominal"])
    print(f"[{program}] each swap {cost * 1000:.1f} ms ({COST_IN_INTERVALS} timer intervals of "
          f"{interval * 1000:.1f} ms): {found['ticks/s']} ticks/s, {percent} % of nominal, {found['fps']} frames/s, "
          f"{found['cpu%']} % CPU")
    most = RATE_SLACK / (2 * cost)
    if float(found["fps"]) > most:
        print(f"FAIL [{program}] {found['fps']} frames/s with frames costing {cost * 1000:.1f} ms: they are not "
              f"spaced twice their cost apart (at most {most:.1f} frames/s), so drawing crowds out the steps",
              file=sys.stderr)
        return 1
    print(f"[{program}] passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
