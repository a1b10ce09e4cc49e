#!/usr/bin/env python3
"""Runs Windows executables under Wine in a private prefix.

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
import sys

import winelib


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

    wine = winelib.Wine(options.prefix)
    if options.command == "start":
        wine.start(log_pixels=options.log_pixels)
    elif options.command == "stop":
        wine.stop()
    else:
        display = None if options.no_display else winelib.inherited_display()
        result = wine.run([options.exe, *options.args], display=display)
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        sys.exit(result.returncode)


if __name__ == "__main__":
    main()
