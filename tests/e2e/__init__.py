"""End-to-end checks of the real programs: each runs under its own Xvfb and
openbox, gets real keys and mouse strokes, and is judged by what its window
shows, what it prints and how it ends.

    python3 -m e2e PROGRAM_PATH FAMILY SCENARIO     (tests/ on PYTHONPATH)

layout    where SoQt's examiner viewer puts its parts in a window
pictures  screenshots as arrays and the checks made on them
capture   how a window's picture is taken (one class, replaceable)
desktop   every display: Xvfb, openbox, weston with Xwayland, a Wine prefix
run       one scenario's run: steps, waits with deadlines, failure reports
session, abuse, scaled, nodisplay, wayland, animation: the scenarios
"""
