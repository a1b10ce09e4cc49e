"""End-to-end checks of the real programs: each runs on a display of its
own (Xvfb and openbox; weston with Xwayland; Wine on Xvfb), gets real keys
and mouse strokes, and is judged by what its window shows, what it prints
and how it ends. The Windows programs' sessions under Wine (windows) are
scenarios of the same runner and Run.

    python3 -m e2e PROGRAM_PATH FAMILY SCENARIO     (tests/ on PYTHONPATH)
    python3 -m e2e --wine-prefix DIR ... EXE FAMILY wine.SCENARIO
    python3 -m e2e.desktop [--screen WxHxD] [--window-manager] -- COMMAND ...
                                 runs COMMAND on a fresh Xvfb (and openbox)

layout    where SoQt's examiner viewer puts its parts in a window (the one
          description every check uses), or a picture of the drawing area alone
pictures  screenshots as arrays and the checks made on them
capture   how a window's picture is taken: one class per platform
desktop   every display: Xvfb, openbox, weston with Xwayland, a Wine prefix
run       one scenario's run: steps, waits with deadlines, failure reports
session, abuse, scaled, nodisplay, wayland, animation: the scenarios
windows   the Windows programs' scenarios under Wine
resources an .exe's icon and version resource, read through wrestool
"""
