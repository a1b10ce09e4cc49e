"""The Windows programs under Wine on a private Xvfb with openbox: scenarios
of the e2e package's one runner (python3 -m e2e, Run in run.py), with the
desktop and the Wine prefix from its desktop module and pictures taken from
Wine's GL window (capture.WineCapture).

    python3 -m e2e --wine-prefix DIR [options] EXE FAMILY wine.SCENARIO

SCENARIO:
  session    the window and its decoration appear, the scene is drawn; p
             animates, p again holds still, r restarts, e exits 0
  close      the window manager's close exits 0
  menu       the simulation runs on while the viewer's popup menu is open
  menuitems  every item of the popup menu chosen in turn (e2e/menu.py):
             the program lives, p and r answer, stderr stays small; e exits 0
  fullscreen the menu's Fullscreen on, then off: the window covers the
             screen, then is back, answers keys and is not kept on top
  renamed    a copy named outside the ANSI code page is titled with its name
  hold       p held down for uneven lengths starts and stops the simulation
             once a hold; a held arrow key still pans on its repeats
  swaps      on a display whose swaps wait for a 60 Hz refresh (--preload
             names the emulation, emulation/RefreshWait.cpp, built for
             the host): every swap after the first frame at interval 0, set
             through WGL_EXT_swap_control
  dpi144     EXE is a particle program, --wine-prefix a prefix whose desktop
             is at 150 % (144 dots per inch), --unscaled-prefix one at 100 %,
             --child-windows the helper tests/wine/ChildWindows.cpp:
             at 150 % the window opens, the drawing area is the size of the
             GL window, the scene fills it and stands where it does at 100 %,
             and the viewer's labels are whole (see docs/windows.md)
  nodisplay  without a display: status 1, the help lines alone on stdout,
             nothing on stderr
  rate       EXE is kestrel_tickrate.exe, --program names the build: p,
             then its steps and frames per second, printed; at most one step
             per expiry of the timer
  zip        EXE is the zip (--contents lists what it must hold): unpacked,
             its files as listed, the text files with CR LF, the licences
             and the README's words, each .exe's icon and version resource
             (--programs-table, --version); then
             --program from it runs a session

Wine draws the OpenGL child window into an X window of its own; Wine 8 never
copies it to the screen (the viewer's 3D area is black on the root window),
Wine 10 does; either way the scene is read from that window. Keys go to the
window itself (Wine's windows take them so without the focus), except where
a hold needs X's own repeats.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

import numpy
from PIL import Image

from . import menu, pictures, resources
from .desktop import Wine
from .run import PICTURE_DEADLINE, WINDOW_DEADLINE

# The refresh emulation's log reader lives beside the emulation.
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display"))
import swaps  # noqa: E402  (tests/display)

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
    coloured icons), not black (what Wine 8 shows of the 3D area on the
    root window)."""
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


def open_menu(run):
    """Right-clicks the middle of the window and waits for the viewer's
    popup menu to be on the screen."""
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
        run.require(time.monotonic() < end, "a new window of at least 50x50 on the screen: the menu", run.report)
        time.sleep(0.05)


def scenario_menu(run):
    """While the viewer's popup menu is open (Windows runs a loop of its own
    until it closes), the simulation keeps running."""
    running = starts_running(run, opened(run))
    with run.step("the popup menu opens"):
        open_menu(run)
    with run.step("the simulation runs on under the menu"):
        opened_at = run.picture()
        run.require(run.changed_from(opened_at if opened_at is not None else running, "menu") is not None,
                    "the picture changes while the menu is open", run.seen)
        run.input.key("Escape")


# The top of the viewer's popup menu, as SoWin builds it.
ROOT_MENU = ("Functions", "Draw Styles", "Stereo Viewing", "Viewing", "Decorations", "Headlight", "Fullscreen")


def choose_from_menu(run, item):
    """Chooses an item of the popup menu's top with the keyboard."""
    open_menu(run)
    for _ in range(ROOT_MENU.index(item) + 1):
        run.input.key("Down")
    run.input.key("Return")


def await_geometry(run, wanted, expectation):
    end = time.monotonic() + PICTURE_DEADLINE
    while run.geometry() != wanted:
        run.require(time.monotonic() < end, expectation, lambda: f"{run.geometry()}; {run.report()}")
        time.sleep(0.05)


def scenario_menuitems(run):
    run.start_program()
    menu.menu_items(run)


def scenario_fullscreen(run):
    """The menu's Fullscreen on, then off: the window covers the screen,
    then is back at its size, answers keys, and is not kept above every
    other window (Wine shows a topmost window as _NET_WM_STATE_ABOVE)."""
    rest = opened(run)
    size = run.geometry()
    root = tool(run, "xwininfo", "-root")
    screen = tuple(int(re.search(rf"{side}: (\d+)", root).group(1)) for side in ("Width", "Height"))
    with run.step("Fullscreen on: the window covers the screen"):
        choose_from_menu(run, "Fullscreen")
        await_geometry(run, screen, f"the window at the screen's size {screen}")
    with run.step("Fullscreen off: the window at its size again"):
        choose_from_menu(run, "Fullscreen")
        await_geometry(run, size, f"the window at its size before, {size}")
    # The key is taken after the call that left fullscreen has returned.
    starts_running(run, rest)
    with run.step("not kept above other windows"):
        state = tool(run, "xprop", "-id", run.window, "_NET_WM_STATE").strip()
        run.expect("_NET_WM_STATE_ABOVE" not in state, "no _NET_WM_STATE_ABOVE", state)
    with run.step("e exits"):
        run.input.key("e")
        run.check_exit(0)


def scenario_renamed(run):
    """A copy of the program under a name outside the ANSI code page (Wine's
    in a C.UTF-8 locale is 1252): its window is titled with that name from
    the moment it is on the screen."""
    name = f"{run.program} - \u30b3\u30d4\u30fc"
    copy = run.desktop.path(f"{name}.exe")
    shutil.copy(run.program_path, copy)
    run.program_path = copy
    wanted = f'_NET_WM_NAME(UTF8_STRING) = "{name}"'
    with run.step("the window of the copy, as it appears"):
        run.start_program({"LC_ALL": "C.UTF-8"})
        end = time.monotonic() + WINDOW_DEADLINE
        while not run.window:
            found = run.xdotool_output("search", "--onlyvisible", "--name", f"^{run.program} - ")
            run.window = found[0] if found else None
            run.require(run.window or (time.monotonic() < end and run.process.poll() is None),
                        f"a visible window whose name starts with '{run.program} - '", run.report)
            time.sleep(0.05)
        title = tool(run, "xprop", "-id", run.window, "_NET_WM_NAME").strip()
        run.expect(title == wanted, f"titled {name}", title)
    with run.step("its title once the first frame is drawn"):
        run.require(run.settled("rest") is not None, "the first frame is drawn and holds still", run.seen)
        title = tool(run, "xprop", "-id", run.window, "_NET_WM_NAME").strip()
        run.expect(title == wanted, f"titled {name}", title)
    with run.step("e exits"):
        run.input.key("e")
        run.check_exit(0)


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


def child_windows(run):
    """The program's child windows as Windows lays them out (the helper
    tests/wine/ChildWindows.cpp, run in the program's prefix):
    [(class, (left, top, right, bottom))] in screen coordinates."""
    done = subprocess.run(run.wine.command([run.options.child_windows, run.program]), env=run.env,
                          capture_output=True, text=True, timeout=PICTURE_DEADLINE)
    windows = []
    for line in done.stdout.replace("\r\n", "\n").splitlines():
        words = line.rsplit(maxsplit=4)
        if len(words) == 5:
            windows.append((words[0], tuple(int(word) for word in words[1:])))
    return windows


# SoWin's window classes: the OpenGL drawing area, the frame it sits in (its
# border around it), and the side and bottom strips of the decoration.
GL_WIDGET_CLASS = "GL Widget"
FRAME_CLASS = "Manager Widget"
DECORATION_CLASS = "Decorations Widget"


def fills_its_frame(children, area):
    """Whether the drawing area fills the space the decoration leaves: it is
    inset by the same border on every side of its frame, and the frame
    meets a strip of the decoration on its left, its right and below.
    Returns (ok, the facts for the report)."""
    frames = [rect for kind, rect in children if kind == FRAME_CLASS]
    strips = [rect for kind, rect in children if kind == DECORATION_CLASS]
    if len(frames) != 1:
        return False, f"{len(frames)} windows of class {FRAME_CLASS!r}"
    (left, top, right, bottom), frame = area, frames[0]
    insets = (left - frame[0], top - frame[1], frame[2] - right, frame[3] - bottom)
    meets = {"left": any(strip[2] == frame[0] for strip in strips),
             "right": any(strip[0] == frame[2] for strip in strips),
             "below": any(strip[1] == frame[3] for strip in strips)}
    ok = len(set(insets)) == 1 and insets[0] >= 0 and all(meets.values())
    return ok, f"frame {frame}, drawing area {area}: insets {insets}, meets the decoration {meets}"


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
        # Where Wine parks the GL window off the screen, its capture lacks
        # those rows and columns: the floor's centre is counted from its own.
        lost = (max(0, -int(gl.get("Absolute upper-left X", 0))), max(0, -int(gl.get("Absolute upper-left Y", 0))))
        facts = run.window_facts(run.window)
        x, y = int(facts.get("Absolute upper-left X", 0)), int(facts.get("Absolute upper-left Y", 0))
        width, height = run.geometry()
        shot = run.desktop.path(f"root.{name}.png")
        subprocess.run(["import", "-window", "root", shot], env=run.env, capture_output=True,
                       timeout=PICTURE_DEADLINE)
        window = pictures.load(shot)[y:y + height, x:x + width]
        children = child_windows(run)
    # Ended here, not judged: the session scenario judges the keys and the exit.
    run.process.kill()
    run.process.wait()
    # The drawing area is SoWin's GL widget, found by its window class (Wine
    # 8 shows it black on the screen, Wine 10 shows the scene).
    areas = [rect for kind, rect in children if kind == GL_WIDGET_CLASS]
    run.require(len(areas) == 1, f"at {name}: one window of class {GL_WIDGET_CLASS!r} in the program's window",
                f"child windows {children}")
    left, top, right, bottom = areas[0]
    area = (right - left, bottom - top)
    # The strip below it holds the wheels' labels: RotX and RotY at its
    # left end, Dolly at its right.
    strip = window[bottom - y + 1:]
    labels = {"RotX RotY": strip[:, :90], "Dolly": strip[:, -60:]}
    floor = numpy.argwhere(floor_pixels(scene))
    centre = ((floor[:, 1].mean() + lost[0]) / gl_size[0], (floor[:, 0].mean() + lost[1]) / gl_size[1])
    look = {"gl": gl_size, "area": area, "fills": fills_its_frame(children, areas[0]), "floor": centre,
            "strip": strip.shape[0],
            "labels": {label: dark_rows_and_columns(pixels) for label, pixels in labels.items()}}
    run.note(f"at {name}: GL window {gl_size[0]}x{gl_size[1]}, drawing area {area[0]}x{area[1]} at "
             f"{left - x},{top - y} of the window, floor's centre at {centre[0]:.3f}, {centre[1]:.3f} of the "
             f"picture; labels {look['labels']}")
    return look


def scenario_dpi144(run, unscaled):
    """Wine (8 and 10) at 144 dots per inch answers 144 to every DPI query and treats
    every program as per-monitor aware; it scales no window sizes and sends
    no WM_DPICHANGED. So what can be seen is the program drawing at that
    DPI: SoWin's labels in a larger font, and the GL picture in its window."""
    scaled_wine = run.wine
    plain = scaled_look(run, unscaled, "96")
    scaled = scaled_look(run, scaled_wine, "144")
    with run.step("at 150 %: the scene fills the drawing area, as at 100 %"):
        run.expect(scaled["gl"] == scaled["area"], "the drawing area is the GL window's size",
                   f"GL window {scaled['gl']}, drawing area {scaled['area']}")
        run.expect(scaled["fills"][0], "the drawing area fills the space between the decoration's strips",
                   scaled["fills"][1])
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


# The licence texts the zip must hold: the project's and those of what
# every program links statically, each known by words of its notice and
# of its grant.
LICENCES = {
    "LICENSE.txt": ("The kestrel developers", "Redistributions in binary form must reproduce"),
    "LICENSE-Coin.txt": ("Kongsberg Oil & Gas Technologies", "Redistributions in binary form must reproduce"),
    "LICENSE-SoWin.txt": ("Kongsberg Oil & Gas Technologies", "Redistributions in binary form must reproduce"),
    "LICENSE-Expat.txt": ("Thai Open Source Software Center", "Permission is hereby granted"),
    "LICENSE-winpthreads.txt": ("mingw-w64 project", "Permission is hereby granted", "Lockless Inc.",
                                "Redistributions in binary form must reproduce"),
}
# What the README must tell a user, and what it must not claim: the
# programs import GetTickCount64, which Windows has from Vista on.
README_SAYS = ("Vista or later", "64-bit Windows", "console window", "closing it ends the program",
               "to leave fullscreen")
README_MUST_NOT_SAY = ("XP",)
# Each family's icon in packaging/icons.
ICON_FOLDERS = {"particles": "kestrel", "waves": "kestrel_waves"}
ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "icons")


def unpack_zip(run, path, contents):
    """The zip's programs, unpacked; returns the folder they are in."""
    work = run.desktop.path("zip")
    with run.step("the zip"):
        with zipfile.ZipFile(path) as archive:
            names = archive.namelist()
            archive.extractall(work)
        # One folder holding exactly the programs, the README and the licences.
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


def check_zip_texts(run, folder):
    """The README and the licences: CR LF line ends, every licence there
    with its notice, the README saying what the programs need."""
    with run.step("the zip's text files"):
        texts = {name: open(os.path.join(folder, name), "rb").read()
                 for name in sorted(os.listdir(folder)) if name.endswith(".txt")}
        for name, text in texts.items():
            rest = text.replace(b"\r\n", b"")
            lone = rest.count(b"\n") + rest.count(b"\r")
            run.expect(b"\r\n" in text and not lone, f"{name} has CR LF line ends",
                       f"{lone} line ends not CR LF, {len(text) - len(rest)} bytes of CR LF")
        for name, words in LICENCES.items():
            text = texts.get(name, b"").decode(errors="replace")
            missing = [word for word in words if word not in " ".join(text.split())]
            run.expect(not missing, f"{name} is the licence with {words}", f"missing {missing}")
        readme = " ".join(texts.get("README.txt", b"").decode(errors="replace").split())
        for words in README_SAYS:
            run.expect(words in readme, f"the README says '{words}'")
        for words in README_MUST_NOT_SAY:
            run.expect(not re.search(rf"\b{words}\b", readme), f"the README does not say '{words}'")


def check_zip_resources(run, folder, table, version):
    """Each .exe's icon, its family's at every size, and its version
    resource: the version, the product, the build's description from the
    build table and the licence."""
    programs = [line.split("\t") for line in open(table).read().splitlines() if line]
    numbers = tuple(int(n) for n in re.findall(r"\d+", version))
    numbers = (numbers + (0, 0, 0, 0))[:4]
    for program, family, summary in programs:
        exe = os.path.join(folder, f"{program}.exe")
        with run.step(f"{program}.exe: its icon"):
            pictures_in = resources.icon_pictures(exe)
            run.expect(pictures_in, "an icon", lambda: f"resource types {sorted(resources.types(exe))}")
            icons = os.path.join(ICONS, ICON_FOLDERS[family])
            for png in sorted(os.listdir(icons)) if pictures_in else ():
                wanted = Image.open(os.path.join(icons, png)).convert("RGBA")
                got = pictures_in.get(wanted.size)
                run.expect(got is not None and numpy.array_equal(numpy.asarray(got), numpy.asarray(wanted)),
                           f"its {wanted.size[0]}x{wanted.size[1]} picture is {ICON_FOLDERS[family]}/{png}",
                           f"sizes {sorted(pictures_in)}" if got is None else "other pixels")
        with run.step(f"{program}.exe: its version resource"):
            found = resources.version(exe)
            if not run.expect(found is not None, "a version resource",
                              lambda: f"resource types {sorted(resources.types(exe))}"):
                continue
            file_version, product_version, strings = found
            run.expect(file_version == numbers and product_version == numbers,
                       f"file and product version {numbers}", f"{file_version}, {product_version}")
            wanted = {"ProductName": "kestrel", "ProductVersion": version, "FileVersion": version,
                      "InternalName": program, "OriginalFilename": f"{program}.exe"}
            for field, value in wanted.items():
                run.expect(strings.get(field) == value, f"{field} {value!r}", repr(strings.get(field)))
            run.expect(strings.get("FileDescription", "").endswith(f": {summary}"),
                       f"FileDescription ends with the build's summary {summary!r}",
                       repr(strings.get("FileDescription")))
            run.expect("BSD 3-Clause" in strings.get("LegalCopyright", ""), "LegalCopyright names the licence",
                       repr(strings.get("LegalCopyright")))


def scenario_zip(run):
    options = run.options
    folder = unpack_zip(run, run.program_path, options.contents)
    check_zip_texts(run, folder)
    check_zip_resources(run, folder, options.programs_table, options.version)
    run.program_path = os.path.join(folder, f"{options.program}.exe")
    run.program = options.program
    os.chmod(run.program_path, 0o755)
    scenario_session(run)


# Each scenario, and whether it needs a display: the runner's table
# (__main__.py) names them wine.SCENARIO.
SCENARIOS = {
    "session": (scenario_session, True),
    "close": (scenario_close, True),
    "menu": (scenario_menu, True),
    "menuitems": (scenario_menuitems, True),
    "fullscreen": (scenario_fullscreen, True),
    "renamed": (scenario_renamed, True),
    "hold": (scenario_hold, True),
    "swaps": (lambda run: scenario_swaps(run, run.options.preload), True),
    "dpi144": (lambda run: scenario_dpi144(run, Wine(run.options.unscaled_prefix, persistent=True)), True),
    "nodisplay": (scenario_nodisplay, False),
    "rate": (lambda run: scenario_rate(run, run.options.program), True),
    "zip": (scenario_zip, True),
}
