#!/usr/bin/env python3
"""Runs Windows executables under Wine in a private prefix (e2e.desktop.Wine).

    wine.py --prefix DIR start [--log-pixels N]
                                        make the prefix, start its wineserver;
                                        N: the desktop's DPI (144 = 150 %)
    wine.py --prefix DIR stop           end that wineserver
    wine.py --prefix DIR run [--no-display] EXE [ARGS...]
                                        run EXE, exit with its status

The wineserver started by `start` stays up between tests (a fresh one makes
each start seconds slower) and ends itself a while after its last client
should `stop` never come.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e.desktop import DesktopFailed, Wine  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    commands = parser.add_subparsers(dest="command", required=True)
    start = commands.add_parser("start")
    start.add_argument("--log-pixels", type=int)
    commands.add_parser("stop")
    run = commands.add_parser("run")
    run.add_argument("--no-display", action="store_true")
    run.add_argument("exe")
    run.add_argument("args", nargs=argparse.REMAINDER)
    options = parser.parse_args()

    wine = Wine(options.prefix, persistent=True)
    if options.command == "start":
        try:
            wine.start(log_pixels=options.log_pixels)
        except DesktopFailed as failure:
            sys.exit(f"FAIL the Wine prefix starts: {failure}")
    elif options.command == "stop":
        wine.stop()
    else:
        env = wine.environment()
        if options.no_display:
            env.pop("DISPLAY", None)
        # Output through files: Wine's own helper processes may hold a pipe
        # open long after the program ends.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            status = subprocess.run(wine.command([options.exe, *options.args]), env=env, stdout=out, stderr=err,
                                    timeout=600).returncode
            out.seek(0)
            err.seek(0)
            sys.stdout.buffer.write(out.read())
            sys.stderr.buffer.write(err.read())
        sys.exit(status)


if __name__ == "__main__":
    main()
