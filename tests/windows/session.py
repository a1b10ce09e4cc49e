#!/usr/bin/env python3
"""One Windows program under Wine on a private Xvfb with openbox.

    session.py --prefix DIR --exe PATH SCENARIO

SCENARIO:
  session    the window and its decoration appear, the scene is drawn; p
             animates, p again holds still, r restarts, e exits 0
  close      the window manager's close exits 0
  menu       the simulation runs on while the viewer's popup menu is open
  hold       p held down for uneven lengths starts and stops the simulation
             once a hold; a held arrow key still pans on its repeats
  swaps      on a display whose swaps wait for a 60 Hz refresh (--preload
             names the emulation, tests/display/RefreshWait.cpp, built for
             the host): every swap after the first frame at interval 0, set
             through WGL_EXT_swap_control
  nodisplay  without a display: status 1, the help lines alone on stdout,
             nothing on stderr
  rate       PATH is kestrel_tickrate.exe, --program names the build: p,
             then its steps and frames per second, printed; at most one step
             per expiry of the timer
  zip        PATH is the zip: unpacked, --program from it runs a session

Wine 8.0 draws an OpenGL child window into a hidden X window and never
copies it to the screen, so the viewer's 3D area is black on the root
window; the scene is read from that hidden window (found by its size: the
largest window placed off the screen at -1,-1).
"""

import argparse
import contextlib
import os
import re
import subprocess
import sys
import tempfile
import time
import zipfile

import numpy
from PIL import Image

import winelib
from winelib import wait_for

HELD_STILL_SECONDS = 1.5  # a paused scene stays the same over this span
# How long p is held each time, in seconds. X repeats a held key from 660 ms
# on under Xvfb, and Windows hands each repeat on as a key press: 1.5 s gives
# 23 presses, 1.56 s gives 24, 1.62 s 26. A program that toggled on each
# press would look right after an odd count, so the lengths differ.
HOLDS = (1.5, 1.56, 1.62, 1.2)

# The judge of what a program asked of a display that waits for its refresh.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display"))
import swaps  # noqa: E402


def program_name(exe):
    return os.path.splitext(os.path.basename(exe))[0]


class Program:
    """A program started under Wine, its output in files."""

    def __init__(self, wine, display, command, work, extra_env=None):
        self.out_path = os.path.join(work, "stdout.txt")
        self.err_path = os.path.join(work, "stderr.txt")
        self.out = open(self.out_path, "w")
        self.err = open(self.err_path, "w")
        self.process = wine.popen(command, display, self.out, self.err, extra_env)

    def wait_exit(self):
        try:
            return self.process.wait(timeout=winelib.DEADLINE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError(f"still running after {winelib.DEADLINE:.0f} s")

    def stdout(self):
        self.out.flush()
        with open(self.out_path) as f:
            return f.read()

    def stderr(self):
        self.err.flush()
        with open(self.err_path) as f:
            return f.read()

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Viewer:
    """The program's top-level window and its hidden GL window."""

    def __init__(self, display, title, work, program):
        self.display = display
        self.work = work
        self.program = program
        self.captures = 0

        def mapped():
            if program.process.poll() is not None:
                raise AssertionError(f"ended with status {program.process.returncode} before its "
                                     f"window appeared; stderr: {program.stderr()!r}")
            return display.top_level(title)

        self.window, self.geometry = wait_for(f"a window titled {title!r}", mapped)
        self.gl = wait_for("the viewer's OpenGL window", self._find_gl_window)

    def _find_gl_window(self):
        hidden = [w for w in self.display.windows()
                  if w[2] == -1 and w[3] == -1 and w[4] >= 100 and w[5] >= 100]
        return max(hidden, key=lambda w: w[4] * w[5])[0] if hidden else None

    def scene(self):
        """The scene as drawn: an RGB array."""
        self.captures += 1
        path = os.path.join(self.work, f"scene{self.captures}.png")
        if not self.display.capture(self.gl, path):
            raise AssertionError("the OpenGL window could not be read")
        with Image.open(path) as image:
            return numpy.asarray(image.convert("RGB")).astype(int)

    def key(self, key):
        self.display.tool("xdotool", "key", "--window", str(self.window), key)

    def hold_key(self, key, seconds):
        """Holds key down for seconds, as a user would: through XTEST to the
        focused window, so that the X server repeats it (a key sent to a
        window is never repeated)."""
        self.display.tool("xdotool", "windowactivate", "--sync", str(self.window))
        self.display.tool("xdotool", "keydown", key)
        try:
            time.sleep(seconds)  # the length of the hold is the input, not a wait
        finally:
            self.display.tool("xdotool", "keyup", key)

    def wait_scene(self, what, condition):
        """The first capture that meets condition."""
        def met():
            scene = self.scene()
            return (scene,) if condition(scene) else None
        return wait_for(what, met, poll=0.2)[0]


def drawn(scene):
    """Something lit on the black background: at least 1 % of the pixels
    brighter than a fifth of full scale."""
    return numpy.mean(scene.max(axis=2) > 51) > 0.01


def differ(a, b):
    return a.shape != b.shape or numpy.any(a != b)


def check_decoration(display, viewer, work):
    """The window manager's frame, and the viewer's decoration: the strips
    left, right and below the 3D area hold the viewer's controls (grey, with
    coloured icons), not the black that the root window shows of the 3D
    area."""
    extents = display.tool("xprop", "-id", str(viewer.window), "_NET_FRAME_EXTENTS")
    values = [int(v) for v in extents.split("=")[-1].split(",")] if "=" in extents else []
    assert len(values) == 4 and values[2] > 0, f"no window-manager frame: {extents.strip()}"
    x, y, width, height = display.geometry(viewer.window)
    black = {}

    def painted():
        with Image.open(display.screenshot(os.path.join(work, "root.png"))) as root:
            window = numpy.asarray(root.convert("RGB").crop((x, y, x + width, y + height)))
        strips = {"left": window[:, :20], "right": window[:, -20:], "bottom": window[-20:, :]}
        black.update({side: numpy.mean(strip.max(axis=2) < 40) for side, strip in strips.items()})
        return all(fraction < 0.2 for fraction in black.values())

    try:
        wait_for("the viewer's decoration", painted, poll=0.2)
    except AssertionError:
        raise AssertionError("no viewer decoration: black " +
                             ", ".join(f"{side} {v:.0%}" for side, v in black.items()))


@contextlib.contextmanager
def opened(wine, command, title, work, extra_env=None):
    """A display, the program on it and its viewer once the scene is drawn;
    the program is ended on the way out if it still runs."""
    with winelib.Display() as display:
        program = Program(wine, display.name, command, work, extra_env)
        try:
            viewer = Viewer(display, title, work, program)
            viewer.wait_scene("the scene drawn", drawn)
            yield display, program, viewer
        finally:
            program.end()


def scenario_session(wine, exe, work):
    title = program_name(exe)
    with opened(wine, [exe], title, work) as (display, program, viewer):
        check_decoration(display, viewer, work)
        at_rest = hold_still(viewer, "before p")
        print(f"{title}: window and decoration, scene drawn and at rest")

        viewer.key("p")
        viewer.wait_scene("the scene to move after p", lambda s: differ(s, at_rest))
        viewer.key("p")
        still = hold_still(viewer, "after the second p")
        print(f"{title}: p animates, p again holds still")

        viewer.key("r")
        viewer.wait_scene("the scene to restart after r", lambda s: differ(s, still))
        print(f"{title}: r restarts")

        viewer.key("e")
        status = program.wait_exit()
        assert status == 0, f"e: exit status {status}"
        print(f"{title}: e exits 0")


def hold_still(viewer, when):
    """Waits until two captures in a row agree (a frame already under way
    when the simulation stopped may still land), then holds the scene to
    staying the same for HELD_STILL_SECONDS."""
    previous = viewer.scene()

    def settled():
        nonlocal previous
        current = viewer.scene()
        same = not differ(current, previous)
        previous = current
        return same

    wait_for(f"the scene to stop changing {when}", settled, poll=0.3)
    still = previous
    end = winelib.time.monotonic() + HELD_STILL_SECONDS
    while winelib.time.monotonic() < end:
        winelib.time.sleep(0.3)
        assert not differ(viewer.scene(), still), f"the scene moved {when}"
    return still


def scenario_close(wine, exe, work):
    title = program_name(exe)
    with opened(wine, [exe], title, work) as (display, program, viewer):
        display.tool("wmctrl", "-i", "-c", str(viewer.window))
        status = program.wait_exit()
        assert status == 0, f"closed by the window manager: exit status {status}"
        print(f"{title}: the window manager's close exits 0")


def scenario_menu(wine, exe, work):
    """While the viewer's popup menu is open (Windows runs a loop of its own
    until it closes), the simulation keeps running."""
    title = program_name(exe)
    with opened(wine, [exe], title, work) as (display, program, viewer):
        at_rest = hold_still(viewer, "before p")
        viewer.key("p")
        viewer.wait_scene("the scene to move after p", lambda s: differ(s, at_rest))
        before = {w[0] for w in display.windows()}
        x, y, width, height = display.geometry(viewer.window)
        display.tool("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "3")
        wait_for("the popup menu", lambda: [w for w in display.windows() if w[0] not in before
                                            and w[2] >= 0 and w[4] >= 50 and w[5] >= 50])
        opened_at = viewer.scene()
        viewer.wait_scene("the scene to move while the menu is open", lambda s: differ(s, opened_at))
        print(f"{title}: the simulation runs on while the popup menu is open")
        viewer.key("Escape")


def scenario_hold(wine, exe, work):
    """Each hold of p reaches the scene as one press, whatever number of
    repeats X makes of it; the repeats of an arrow key still reach the
    viewer."""
    title = program_name(exe)
    with opened(wine, [exe], title, work) as (display, program, viewer):
        still = hold_still(viewer, "before the first hold")
        running = False
        for number, seconds in enumerate(HOLDS, 1):
            viewer.hold_key("p", seconds)
            running = not running
            when = f"after hold {number} of p ({seconds} s)"
            if running:
                released = viewer.scene()
                viewer.wait_scene(f"the scene to move {when}", lambda s: differ(s, released))
            else:
                still = hold_still(viewer, when)
            print(f"{title}: hold {number} of p, {seconds} s: {'running' if running else 'paused'}")
        assert not running, "HOLDS must end paused, for the arrow key below"

        # The press pans once; only a repeat can pan again while the key is
        # held and the simulation paused.
        display.tool("xdotool", "windowactivate", "--sync", str(viewer.window))
        display.tool("xdotool", "keydown", "Left")
        try:
            pressed = viewer.wait_scene("the press of Left to pan", lambda s: differ(s, still))
            viewer.wait_scene("a repeat of the held Left to pan on", lambda s: differ(s, pressed))
        finally:
            display.tool("xdotool", "keyup", "Left")
        print(f"{title}: a held Left pans on its repeats")


def scenario_swaps(wine, exe, work, preload):
    """The program runs on a display whose swaps wait for a 60 Hz refresh,
    as many Windows drivers' do by default; it must ask for swaps that do
    not wait, with its GL context current, through WGL_EXT_swap_control
    (which Wine passes on as glXSwapIntervalEXT)."""
    title = program_name(exe)
    log = os.path.join(work, "swaps.log")
    emulation = {"LD_PRELOAD": preload, "KESTREL_FAKE_REFRESH_HZ": "60", "KESTREL_SWAP_LOG": log}
    with opened(wine, [exe], title, work, emulation) as (_, program, viewer):
        at_rest = hold_still(viewer, "before p")
        viewer.key("p")
        viewer.wait_scene("the scene to move after p", lambda s: differ(s, at_rest))
        # Some frames of the running simulation, whatever the machine's pace.
        wait_for("30 swaps after p", lambda: len(swaps.read_log(log)[0]) >= 30)
        viewer.key("e")
        status = program.wait_exit()
        assert status == 0, f"e: exit status {status}"
    drawn_swaps, calls = swaps.read_log(log)
    later = swaps.after_first_frame(drawn_swaps)
    print(f"{title}: {len(drawn_swaps)} swaps; interval calls: "
          + (", ".join(f"{c['entry']}({c['value']}) {c['verdict']}" for c in calls) or "none"))
    found = swaps.faults(drawn_swaps, calls)
    not_ext = [swap for swap in later if swap["set_by"] != "EXT"]
    if not_ext:
        found.append(f"{len(not_ext)} of {len(later)} swaps after the first frame ran at an interval "
                     f"not set through EXT (first: set by {not_ext[0]['set_by']})")
    assert not found, "; ".join(found)
    print(f"{title}: every swap after the first frame at interval 0, set through EXT")


def scenario_nodisplay(wine, exe, work):
    title = program_name(exe)
    result = wine.run([exe], display=None, timeout=winelib.DEADLINE)
    assert result.returncode == 1, f"no display: exit status {result.returncode}"
    assert result.stderr == "", f"no display: stderr {result.stderr!r}"
    lines = result.stdout.splitlines()
    assert len(lines) == 2 and all("press '" in line for line in lines), \
        f"no display: stdout {result.stdout!r}"
    print(f"{title}: no display, status 1 after the help lines {lines}")


def scenario_rate(wine, exe, work, program):
    with opened(wine, [exe, program, "5"], program, work) as (_, run, viewer):
        viewer.key("p")
        status = run.wait_exit()
        assert status == 0, f"exit status {status}; stderr {run.stderr()!r}"
    # The figures follow the help lines (the particles' second stays open).
    found = re.search(r"steps=.*", run.stdout())
    assert found, f"no figures in {run.stdout()!r}"
    figures = dict(field.split("=") for field in found.group(0).split())
    steps, expiries = int(figures["steps"]), int(figures["expiries"])
    rate = float(figures["steps_per_second"])
    nominal = expiries / float(figures["seconds"])
    print(f"{program}: {rate:.1f} steps/s of {nominal:.0f} ({100 * rate / nominal:.1f} %), "
          f"{figures['frames_per_second']} frames/s under Wine")
    assert steps > 0, "no step after p"
    # The expiries are counted between two steps, each run a little after
    # its expiry: one more step than expiries is the most jitter can give.
    assert steps <= expiries + 1, f"{steps} steps for {expiries} expiries"


def scenario_zip(wine, path, work, program, contents):
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        archive.extractall(work)
    # One folder holding exactly the programs and the README.
    folders = {name.split("/")[0] for name in names}
    files = sorted(name.split("/", 1)[1] for name in names if not name.endswith("/"))
    assert len(folders) == 1, f"{path} does not unpack into one folder: {sorted(folders)}"
    assert files == sorted(contents), f"{path} holds {files}, not {sorted(contents)}"
    print(f"{os.path.basename(path)}: {', '.join(files)}")
    # Each program carries its manifest, which declares it DPI-aware (the
    # resource is stored as its text).
    for name in names:
        if name.endswith(".exe"):
            with open(os.path.join(work, name), "rb") as f:
                image = f.read()
            assert re.search(rb"<dpiAwareness[^>]*>PerMonitorV2", image), f"{name}: not DPI-aware"
    print("every program declares itself DPI-aware")
    exe = [os.path.join(work, n) for n in names if os.path.basename(n) == f"{program}.exe"]
    assert exe, f"{program}.exe not in {path}: {names}"
    os.chmod(exe[0], 0o755)
    scenario_session(wine, exe[0], work)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--program")
    parser.add_argument("--contents", type=lambda text: text.split(","))
    parser.add_argument("--preload")
    parser.add_argument("scenario",
                        choices=["session", "close", "menu", "hold", "swaps", "nodisplay", "rate", "zip"])
    options = parser.parse_args()
    wine = winelib.Wine(options.prefix)
    with tempfile.TemporaryDirectory(prefix="kestrel-session-") as work:
        try:
            if options.scenario == "zip":
                scenario_zip(wine, options.exe, work, options.program, options.contents)
            elif options.scenario == "rate":
                scenario_rate(wine, options.exe, work, options.program)
            elif options.scenario == "swaps":
                scenario_swaps(wine, options.exe, work, options.preload)
            else:
                globals()[f"scenario_{options.scenario}"](wine, options.exe, work)
        except AssertionError as failure:
            print(f"FAIL: {failure}", file=sys.stderr)
            sys.exit(1)


if __name__ == "__main__":
    main()
