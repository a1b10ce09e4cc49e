#!/usr/bin/env python3
"""One Windows program under Wine on a private Xvfb with openbox: scenarios
of the e2e package's Run (tests/e2e/run.py), with the desktop from its
desktop module and pictures taken from Wine's hidden GL window.

    session.py --prefix DIR --exe PATH --family FAMILY SCENARIO

SCENARIO:
  session    the window and its decoration appear, the scene is drawn; p
             animates, p again holds still, r restarts, e exits 0
  close      the window manager's close exits 0
  menu       the simulation runs on while the viewer's popup menu is open
  menuitems  every item of the popup menu chosen in turn (e2e/menu.py):
             the program lives, p and r answer, stderr stays small; e exits 0
  hold       p held down for uneven lengths starts and stops the simulation
             once a hold; a held arrow key still pans on its repeats
  swaps      on a display whose swaps wait for a 60 Hz refresh (--preload
             names the emulation, tests/display/RefreshWait.cpp, built for
             the host): every swap after the first frame at interval 0, set
             through WGL_EXT_swap_control
  dpi144     PATH is a particle program, --prefix a prefix whose desktop is
             at 150 % (144 dots per inch), --unscaled-prefix one at 100 %:
             at 150 % the window opens, the drawing area is the size of the
             GL window, the scene fills it and stands where it does at
             100 %, and the viewer's labels are whole (see docs/windows.md)
  nodisplay  without a display: status 1, the help lines alone on stdout,
             nothing on stderr
  rate       PATH is kestrel_tickrate.exe, --program names the build: p,
             then its steps and frames per second, printed; at most one step
             per expiry of the timer
  zip        PATH is the zip: unpacked, --program from it runs a session

Wine 8.0 draws an OpenGL child window into a hidden X window and never
copies it to the screen, so the viewer's 3D area is black on the root
window; the scene is read from that hidden window (capture.WineCapture).
Keys go to the window itself (Wine's windows take them so without the
focus), except where a hold needs X's own repeats. Status: 0 passed, 1
failed.
"""

import argparse
import os
import re
import subprocess
import sys
import time
import zipfile

import numpy

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, ".."), os.path.join(here, "..", "display")]
import swaps  # noqa: E402  (tests/display)
from e2e import menu, pictures  # noqa: E402
from e2e.capture import WineCapture  # noqa: E402
from e2e.desktop import Desktop, Wine  # noqa: E402
from e2e.layout import DRAWING_AREA_ONLY  # noqa: E402
from e2e.run import PICTURE_DEADLINE, Run  # noqa: E402

# Seconds a scenario may take before it reports where it was (under the
# ctest timeout); a first start of Wine on a loaded machine takes tens.
BUDGET = 600
# How long p is held each time, in seconds. X repeats a held key from 660 ms
# on under Xvfb, and Windows hands each repeat on as a key press: 1.5 s gives
# 23 presses, 1.56 s gives 24, 1.62 s 26. A program that toggled on each
# press would look right after an odd count, so the lengths differ.
HOLDS = (1.5, 1.56, 1.62, 1.2)


def tool(run, *command):
    done = subprocess.run(command, env=run.env, capture_output=True, text=True, timeout=PICTURE_DEADLINE)
    return done.stdout if done.returncode == 0 else ""


def check_decoration(run):
    """The window manager's frame, and the viewer's decoration: the strips
    left, right and below the 3D area hold the viewer's controls (grey, with
    coloured icons), not the black that the root window shows of the 3D
    area."""
    extents = tool(run, "xprop", "-id", run.window, "_NET_FRAME_EXTENTS")
    values = [int(v) for v in extents.split("=")[-1].split(",")] if "=" in extents else []
    run.expect(len(values) == 4 and values[2] > 0, "a window-manager frame", extents.strip() or "no extents")
    facts = run.window_facts(run.window)
    x, y = int(facts.get("Absolute upper-left X", 0)), int(facts.get("Absolute upper-left Y", 0))
    width, height = run.geometry()
    black = {}
    end = time.monotonic() + PICTURE_DEADLINE
    while True:
        shot = run.desktop.path("root.png")
        subprocess.run(["import", "-window", "root", shot], env=run.env, capture_output=True,
                       timeout=PICTURE_DEADLINE)
        window = pictures.load(shot)[y:y + height, x:x + width]
        strips = {"left": window[:, :20], "right": window[:, -20:], "bottom": window[-20:, :]}
        black = {side: float(numpy.mean(strip.max(axis=2) < 40)) for side, strip in strips.items()}
        if all(fraction < 0.2 for fraction in black.values()) or time.monotonic() > end:
            break
        time.sleep(0.2)
    run.expect(all(fraction < 0.2 for fraction in black.values()), "the viewer's decoration around the 3D area",
               "black " + ", ".join(f"{side} {v:.0%}" for side, v in black.items()))


def opened(run, arguments=(), changes=None):
    """The program started on the desktop; its first picture, drawn and at rest."""
    with run.step("rest"):
        run.start_program(changes, arguments=arguments)
        return run.open_window()


def starts_running(run, rest):
    with run.step("p starts the simulation"):
        return run.key_changes("p", rest, "running", "the picture changes from the one at rest")


def scenario_session(run):
    rest = opened(run)
    with run.step("the decoration"):
        check_decoration(run)
    starts_running(run, rest)
    with run.step("p pauses"):
        paused = run.key_stills("p", "paused", "after the second p the picture holds still")
    with run.step("r restarts"):
        run.key_changes("r", paused, "reset", "r changes the picture")
    with run.step("e exits"):
        run.input.key("e")
        run.check_exit(0)


def scenario_close(run):
    opened(run)
    with run.step("the window manager closes the window"):
        closing = subprocess.run(["wmctrl", "-i", "-c", run.window], env=run.env, timeout=PICTURE_DEADLINE)
        run.expect(closing.returncode == 0, "wmctrl asks the window to close", f"wmctrl status {closing.returncode}")
        run.check_exit(0)


def scenario_menu(run):
    """While the viewer's popup menu is open (Windows runs a loop of its own
    until it closes), the simulation keeps running."""
    running = starts_running(run, opened(run))
    with run.step("the popup menu opens"):
        before = set(re.findall(r"0x[0-9a-f]+", tool(run, "xwininfo", "-root", "-tree")))
        width, height = run.geometry()
        run.input.move_to(run.window, width // 2, height // 2)
        run.input.click(3)

        def menu_shown():
            tree = tool(run, "xwininfo", "-root", "-tree")
            return any(window not in before and int(w) >= 50 and int(h) >= 50 for window, w, h in
                       re.findall(r"^\s*(0x[0-9a-f]+) .*?(\d+)x(\d+)\+\d+\+\d+\s+\+\d+\+\d+", tree, re.M))
        end = time.monotonic() + PICTURE_DEADLINE
        while not menu_shown():
            run.require(time.monotonic() < end, "a new window of at least 50x50 on the screen: the menu",
                        run.report)
            time.sleep(0.05)
    with run.step("the simulation runs on under the menu"):
        opened_at = run.picture()
        run.require(run.changed_from(opened_at if opened_at is not None else running, "menu") is not None,
                    "the picture changes while the menu is open", run.seen)
        run.input.key("Escape")


def scenario_menuitems(run):
    run.start_program()
    menu.menu_items(run)


def hold_key(run, key, seconds):
    """Holds key down for seconds, as a user would: through XTEST to the
    focused window, so that the X server repeats it (a key sent to a window
    is never repeated)."""
    run.input.xdotool("windowactivate", "--sync", run.window)
    run.input.xdotool("keydown", key)
    try:
        time.sleep(seconds)  # the length of the hold is the input, not a wait
    finally:
        run.input.xdotool("keyup", key)


def scenario_hold(run):
    """Each hold of p reaches the scene as one press, whatever number of
    repeats X makes of it; the repeats of an arrow key still reach the
    viewer."""
    still = opened(run)
    running = False
    for number, seconds in enumerate(HOLDS, 1):
        running = not running
        with run.step(f"hold {number} of p, {seconds} s: {'running' if running else 'paused'}"):
            released = run.picture()
            hold_key(run, "p", seconds)
            if running:
                moved = run.changed_from(released, f"hold{number}")
                run.require(moved is not None, "the picture moves after the hold", run.seen)
            else:
                still = run.settled(f"hold{number}")
                run.require(still is not None, "the picture holds still after the hold", run.seen)
    assert not running, "HOLDS must end paused, for the arrow key below"
    with run.step("a held Left pans on its repeats"):
        # The press pans once; only a repeat can pan again while the key is
        # held and the simulation paused.
        run.input.xdotool("windowactivate", "--sync", run.window)
        run.input.xdotool("keydown", "Left")
        try:
            pressed = run.changed_from(still, "pressed")
            run.require(pressed is not None, "the press of Left pans", run.seen)
            repeated = run.changed_from(pressed, "repeated")
            run.require(repeated is not None, "a repeat of the held Left pans on", run.seen)
        finally:
            run.input.xdotool("keyup", "Left")


def scenario_swaps(run, preload):
    """The program runs on a display whose swaps wait for a 60 Hz refresh,
    as many Windows drivers' do by default; it must ask for swaps that do
    not wait, with its GL context current, through WGL_EXT_swap_control
    (which Wine passes on as glXSwapIntervalEXT)."""
    log = run.desktop.path("swaps.log")
    emulation = {"LD_PRELOAD": preload, "KESTREL_FAKE_REFRESH_HZ": "60", "KESTREL_SWAP_LOG": log}
    starts_running(run, opened(run, changes=emulation))
    with run.step("30 swaps after p"):
        # Some frames of the running simulation, whatever the machine's pace.
        end = time.monotonic() + PICTURE_DEADLINE
        while len(swaps.read_log(log)[0]) < 30:
            run.require(time.monotonic() < end, "30 swaps logged", lambda: f"{len(swaps.read_log(log)[0])} swaps")
            time.sleep(0.05)
        run.input.key("e")
        run.check_exit(0)
    with run.step("no swap waits"):
        drawn_swaps, calls = swaps.read_log(log)
        later = swaps.after_first_frame(drawn_swaps)
        run.note(f"{len(drawn_swaps)} swaps; interval calls: "
                 + (", ".join(f"{c['entry']}({c['value']}) {c['verdict']}" for c in calls) or "none"))
        found = swaps.faults(drawn_swaps, calls)
        not_ext = [swap for swap in later if swap["set_by"] != "EXT"]
        if not_ext:
            found.append(f"{len(not_ext)} of {len(later)} swaps after the first frame ran at an interval "
                         f"not set through EXT (first: set by {not_ext[0]['set_by']})")
        run.expect(not found, "every swap after the first frame at interval 0, set through EXT", "; ".join(found))


# The viewer's labels at 150 % against 100 %: glyphs half as tall again,
# less rounding; a label cut by a box sized for 100 % is shorter.
LABEL_GROWTH_LEAST = 1.3
# How far the box's floor may stand from where it stands at 100 %, as a
# share of the picture's width and height. Drawn into part of the window
# (as SoQt does at 1.5 on Linux) it moves by a sixth or more.
FLOOR_SHIFT_MOST = 0.03


def dark_rows_and_columns(pixels):
    """The first and last rows and columns holding text (dark pixels), or None."""
    dark = pixels.max(axis=2) < 90
    rows, columns = numpy.where(dark.any(axis=1))[0], numpy.where(dark.any(axis=0))[0]
    if not len(rows):
        return None
    return rows.min(), rows.max(), columns.min(), columns.max()


def floor_pixels(scene):
    """The box's floor: the light grey the particles' scene draws it in."""
    return (scene.min(axis=2) > 120) & (scene.max(axis=2) - scene.min(axis=2) < 24)


def scaled_look(run, wine, name):
    """One run of the program in the prefix wine, at its DPI: what the
    dpi144 checks compare."""
    run.wine = wine
    opened(run)
    with run.step(f"at {name}: the box's floor drawn"):
        scene = run.until(f"floor{name}", lambda pixels: floor_pixels(pixels).any())
        run.require(scene is not None, "the box's floor in the picture", run.seen)
        gl = run.window_facts(run.capture.gl_window())
        gl_size = (int(gl.get("Width", 0)), int(gl.get("Height", 0)))
        facts = run.window_facts(run.window)
        x, y = int(facts.get("Absolute upper-left X", 0)), int(facts.get("Absolute upper-left Y", 0))
        width, height = run.geometry()
        shot = run.desktop.path(f"root.{name}.png")
        subprocess.run(["import", "-window", "root", shot], env=run.env, capture_output=True,
                       timeout=PICTURE_DEADLINE)
        window = pictures.load(shot)[y:y + height, x:x + width]
    # Ended here, not judged: the session scenario judges the keys and the exit.
    run.process.kill()
    run.process.wait()
    # Wine never copies the GL window to the screen: the drawing area is
    # the black rectangle inside the decoration.
    black = window.max(axis=2) < 8
    rows = numpy.where(black.mean(axis=1) > 0.5)[0]
    columns = numpy.where(black.mean(axis=0) > 0.5)[0]
    run.require(len(rows) and len(columns), f"at {name}: a black drawing area on the root window",
                lambda: run.keep(window, f"root{name}"))
    area = (columns.max() - columns.min() + 1, rows.max() - rows.min() + 1)
    # The strip below it holds the wheels' labels: RotX and RotY at its
    # left end, Dolly at its right.
    strip = window[rows.max() + 2:]
    labels = {"RotX RotY": strip[:, :90], "Dolly": strip[:, -60:]}
    # The GL window sits at -1,-1: its capture lacks the first row and
    # column, which the floor's centre is counted from.
    floor = numpy.argwhere(floor_pixels(scene))
    centre = ((floor[:, 1].mean() + 1) / gl_size[0], (floor[:, 0].mean() + 1) / gl_size[1])
    look = {"gl": gl_size, "area": area, "floor": centre, "strip": strip.shape[0],
            "labels": {label: dark_rows_and_columns(pixels) for label, pixels in labels.items()}}
    run.note(f"at {name}: GL window {gl_size[0]}x{gl_size[1]}, drawing area {area[0]}x{area[1]}, "
             f"floor's centre at {centre[0]:.3f}, {centre[1]:.3f} of the picture; labels {look['labels']}")
    return look


def scenario_dpi144(run, unscaled):
    """Wine 8 at 144 dots per inch answers 144 to every DPI query and treats
    every program as per-monitor aware; it scales no window sizes and sends
    no WM_DPICHANGED. So what can be seen is the program drawing at that
    DPI: SoWin's labels in a larger font, and the GL picture in its window."""
    scaled_wine = run.wine
    plain = scaled_look(run, unscaled, "96")
    scaled = scaled_look(run, scaled_wine, "144")
    with run.step("at 150 %: the scene fills the drawing area, as at 100 %"):
        run.expect(scaled["gl"] == scaled["area"], "the drawing area is the GL window's size",
                   f"GL window {scaled['gl']}, drawing area {scaled['area']}")
        shift = max(abs(a - b) for a, b in zip(scaled["floor"], plain["floor"]))
        run.expect(shift <= FLOOR_SHIFT_MOST, "the box's floor stands where it does at 100 %",
                   f"at {scaled['floor']} of the picture, at 100 % at {plain['floor']}")
    with run.step("at 150 %: the labels are whole"):
        for label, text in scaled["labels"].items():
            run.require(text is not None and plain["labels"][label] is not None, f"the label {label} drawn",
                        f"150 %: {text}, 100 %: {plain['labels'][label]}")
            top, bottom, _, _ = text
            run.expect(top > 0 and bottom < scaled["strip"] - 1, f"the label {label} clear of its strip's edges",
                       f"rows {top} to {bottom} of {scaled['strip']}")
            plain_top, plain_bottom = plain["labels"][label][:2]
            growth = (bottom - top + 1) / (plain_bottom - plain_top + 1)
            run.expect(growth >= LABEL_GROWTH_LEAST, f"the label {label} at least {LABEL_GROWTH_LEAST}x as tall "
                       "as at 100 %", f"{bottom - top + 1} pixels tall, at 100 % {plain_bottom - plain_top + 1}")


def scenario_nodisplay(run):
    with run.step("no display"):
        run.start_program(unset=["DISPLAY"])
        run.check_exit(1)


def scenario_rate(run, program):
    # The window is titled after the program measured.
    run.program = program
    rest = opened(run, arguments=(program, "5"))
    with run.step("p, then the figures"):
        run.input.key("p")
        status = run.wait_exit()
        run.require(status == 0, "exit status 0", lambda: f"status {status}; {run.report()}")
    # The figures follow the help lines (the particles' second stays open).
    found = re.search(r"steps=.*", open(run.stdout_path, errors="replace").read())
    run.require(found is not None, "a line of figures", lambda: open(run.stdout_path, errors="replace").read())
    figures = dict(field.split("=") for field in found.group(0).split())
    steps, expiries = int(figures["steps"]), int(figures["expiries"])
    rate = float(figures["steps_per_second"])
    nominal = expiries / float(figures["seconds"])
    run.note(f"{rate:.1f} steps/s of {nominal:.0f} ({100 * rate / nominal:.1f} %), "
             f"{figures['frames_per_second']} frames/s under Wine")
    run.expect(steps > 0, "a step after p", f"rest picture {run.keep(rest, 'rest')}")
    # The expiries are counted between two steps, each run a little after
    # its expiry: one more step than expiries is the most jitter can give.
    run.expect(steps <= expiries + 1, "at most one step per expiry", f"{steps} steps for {expiries} expiries")


def unpack_zip(run, path, contents):
    """The zip's programs, unpacked; returns the folder they are in."""
    work = run.desktop.path("zip")
    with run.step("the zip"):
        with zipfile.ZipFile(path) as archive:
            names = archive.namelist()
            archive.extractall(work)
        # One folder holding exactly the programs and the README.
        folders = {name.split("/")[0] for name in names}
        files = sorted(name.split("/", 1)[1] for name in names if not name.endswith("/"))
        run.require(len(folders) == 1, f"{path} unpacks into one folder", str(sorted(folders)))
        run.expect(files == sorted(contents), f"it holds {sorted(contents)}", str(files))
        # Each program carries its manifest, which declares it DPI-aware (the
        # resource is stored as its text).
        for name in names:
            if name.endswith(".exe"):
                with open(os.path.join(work, name), "rb") as image:
                    run.expect(re.search(rb"<dpiAwareness[^>]*>PerMonitorV2", image.read()),
                               f"{name} declares itself DPI-aware")
    return os.path.join(work, folders.pop())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--family", required=True, choices=["particles", "waves"])
    parser.add_argument("--program")
    parser.add_argument("--contents", type=lambda text: text.split(","))
    parser.add_argument("--preload")
    parser.add_argument("--unscaled-prefix")
    parser.add_argument("scenario",
                        choices=["session", "close", "menu", "menuitems", "hold", "swaps", "dpi144", "nodisplay", "rate", "zip"])
    options = parser.parse_args()
    # The prefix's wineserver is the ctest fixture's (wine.py start), kept up.
    wine = Wine(options.prefix, persistent=True)
    with Desktop() as desktop:
        shots = os.environ.get("KESTREL_E2E_SHOTS") or desktop.path("shots")
        exe = os.path.abspath(options.exe)
        run = Run(exe, options.family, f"wine.{options.scenario}", desktop, shots, layout=DRAWING_AREA_ONLY,
                  capture=WineCapture, focus=False, wine=wine)

        def play(run):
            if options.scenario != "nodisplay":
                desktop.start_xvfb()
                desktop.start_window_manager()
            if options.scenario == "zip":
                folder = unpack_zip(run, exe, options.contents)
                run.program_path = os.path.join(folder, f"{options.program}.exe")
                run.program = options.program
                os.chmod(run.program_path, 0o755)
                scenario_session(run)
            elif options.scenario == "rate":
                scenario_rate(run, options.program)
            elif options.scenario == "swaps":
                scenario_swaps(run, options.preload)
            elif options.scenario == "dpi144":
                scenario_dpi144(run, Wine(options.unscaled_prefix, persistent=True))
            else:
                globals()[f"scenario_{options.scenario}"](run)
        run.play(play, BUDGET)
    if run.failures:
        return 1
    run.note("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
