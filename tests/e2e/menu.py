"""Every item of the viewer's popup menu, chosen as a user can with the
keyboard (a right-click, Down to the item, Right into a submenu, Return), in
one run of the program: after each, the program is alive, has written at
most a few kilobytes on stderr, and still answers p (runs, then pauses) and
r; at the end e exits 0. A toggle is chosen twice, on and back off. Shared by the Linux scenario and the Windows one
(tests/e2e/windows.py): SoQt and SoWin build the same menu.
"""
import time

from .layout import VIEWER

# The menu as both bindings build it, in its order: (title, submenu), a
# submenu being a list of the same, or None for an item.
DRAW_STILL = ["as is", "hidden line", "wireframe overlay", "no texture", "low resolution", "wireframe", "points",
              "bounding box"]
DRAW_MOVING = ["same as still", "no texture", "low resolution", "wireframe", "low res wireframe", "points",
               "low res points", "bounding box"]
TRANSPARENCY = ["none", "screen door", "add", "delayed add", "sorted object add", "blend", "delayed blend",
                "sorted object blend", "sorted object sorted triangle add", "sorted object sorted triangle blend",
                "sorted layers blend"]
BUFFERS = ["single", "double", "interactive"]
STEREO = ["Off", "Red/Cyan Anaglyph", "Quad buffer", "Interleaved Rows", "Interleaved Columns"]


def _items(titles):
    return [(title, None) for title in titles]


MENU = [
    ("Functions", _items(["Home", "Set Home", "View All", "Seek"])),
    ("Draw Styles", [("Still Drawstyle", _items(DRAW_STILL)), ("Animating Drawstyle", _items(DRAW_MOVING)),
                     ("Transparency Type", _items(TRANSPARENCY)), ("Render Buffer Type", _items(BUFFERS))]),
    ("Stereo Viewing", _items(STEREO)),
    ("Viewing", None), ("Decorations", None), ("Headlight", None), ("Fullscreen", None),
]
# The toggles, and the way back from each: the menu again, or a key where
# the menu no longer opens (out of viewing mode a right-click goes to the
# scene; Esc toggles the mode in both).
TOGGLES = {"Viewing": "Escape", "Decorations": None, "Headlight": None, "Fullscreen": None}


def keys_to(path):
    """The keys from the opened menu to the item at path (its titles), as
    positions in MENU: the first Down selects a menu's first item, Right
    opens a submenu on its first."""
    keys, level = [], MENU
    for depth, title in enumerate(path):
        position = [name for name, _ in level].index(title)
        keys += ["Down"] * (position + (depth == 0))
        submenu = dict(level)[title]
        if submenu is not None:
            keys.append("Right")
            level = submenu
    return keys + ["Return"]


def choices():
    """Each item once, a toggle twice; every group ends on the item it
    starts on (the first, or blend for transparency, double buffering,
    stereo off), so that what follows is judged on the viewer's usual
    drawing. Pairs (path, key typed once it has been judged)."""
    chosen = [(("Functions", title), None) for title in ("Home", "Set Home", "View All", "Seek")]
    for group, titles, default in (("Still Drawstyle", DRAW_STILL, "as is"),
                                   ("Animating Drawstyle", DRAW_MOVING, "same as still"),
                                   ("Transparency Type", TRANSPARENCY, "blend"),
                                   ("Render Buffer Type", BUFFERS, "double")):
        chosen += [(("Draw Styles", group, title), None) for title in titles if title != default]
        chosen.append((("Draw Styles", group, default), None))
    chosen += [(("Stereo Viewing", title), None) for title in STEREO[1:] + STEREO[:1]]
    for title, back in TOGGLES.items():
        chosen += [((title,), back)] if back else [((title,), None)] * 2
    return chosen


# Where the menu is opened, in the drawing area's pixels from its top left:
# near that corner, so that the menu opens below and right of the pointer.
MENU_POINT = (60, 40)
MENU_DEADLINE = 30  # seconds for a menu to open or to close
# A refused item may leave its menu open (Windows does for a greyed one):
# how long a menu may take to close after Return before Escape closes it.
CLOSE_GRACE = 5
# What the program may write on stderr over the whole run: a line or two.
STDERR_MOST = 4096


def visible_windows(run):
    return set(run.xdotool_output("search", "--onlyvisible", "--name", ""))


def wait_windows(run, before, done, deadline):
    """The menus, windows not in before that no window manager manages and
    that show something (a viewer may make a new drawing area of its own;
    Wine maps an unmanaged InputOnly window the size of a fullscreen
    window, which on a busy machine can outlast leaving fullscreen),
    once done(them) holds, or at the deadline."""
    end = time.monotonic() + deadline
    facts = {}
    while True:
        new = visible_windows(run) - before
        for window in new - facts.keys():
            seen = run.window_facts(window)
            facts[window] = seen.get("Override Redirect State") == "yes" and seen.get("Class") == "InputOutput"
        menus = {window for window in new if facts[window]}
        if done(menus) or time.monotonic() > end:
            return menus
        time.sleep(0.05)


def stderr_size(run):
    with open(run.stderr_path, "rb") as err:
        return len(err.read())


def alive(run, what):
    run.require(run.process.poll() is None, f"the program is alive after {what}", run.report)
    size = stderr_size(run)
    run.require(size <= STDERR_MOST, f"at most {STDERR_MOST} bytes on stderr after {what}",
                lambda: f"{size} bytes\n{run.report()}")


def choose(run, path):
    """Opens the menu, goes to the item at path and chooses it; returns
    once every menu has closed (Escape closes those a refused item left)."""
    before = visible_windows(run)
    x, y = run.layout.in_drawing_area(*MENU_POINT) if run.layout is VIEWER else MENU_POINT
    run.input.move_to(run.window, x, y)
    run.input.click(3)
    opened = wait_windows(run, before, bool, MENU_DEADLINE)
    run.require(opened, f"a right-click opens the popup menu within {MENU_DEADLINE} s", run.report)
    for key in keys_to(path):
        run.input.key(key)
    left = wait_windows(run, before, lambda menus: not menus, CLOSE_GRACE)
    while left:
        run.note(f"{' > '.join(path)}: {len(left)} menus still open after Return; Escape")
        run.input.key("Escape")
        count = len(left)
        left = wait_windows(run, before, lambda menus: len(menus) < count, MENU_DEADLINE)
        run.require(len(left) < count, f"Escape closes a menu within {MENU_DEADLINE} s", run.report)


def answers_keys(run, what):
    """p runs the world (the picture changes), p again pauses it (the
    picture holds still), r resets it (the picture changes)."""
    # A new drawing area (another buffering) may take a moment to show.
    before = run.until("before p", lambda pixels: True)
    run.require(before is not None, f"after {what}, a picture can be taken", run.seen)
    run.input.key("p")
    running = run.changed_from(before, "p")
    run.require(running is not None, f"after {what}, p runs the world: the picture changes", run.seen)
    run.input.key("p")
    # Points, wireframes and boxes light too little of the drawing area to
    # count as drawn.
    paused = run.settled("p again", drawn=False)
    run.require(paused is not None, f"after {what}, p again pauses: the picture holds still", run.seen)
    run.key_changes("r", paused, "r", f"after {what}, r resets: the picture changes")


def menu_items(run):
    with run.step("rest"):
        run.open_window()
    for path, back in choices():
        what = " > ".join(path)
        with run.step(what):
            choose(run, path)
            alive(run, what)
            answers_keys(run, what)
            if back:
                run.input.key(back)
    with run.step("e exits"):
        run.input.key("e")
        status = run.wait_exit()
        if status is None:
            run.process.kill()
            run.process.wait()
        err = open(run.stderr_path, "rb").read()
        run.note(f"stderr over the run: {len(err)} bytes" + (f": {err[:300]!r}" if err else ""))
        run.expect(status == 0, "e exits with status 0", f"status {status}")
        run.expect(len(err) <= STDERR_MOST, f"at most {STDERR_MOST} bytes on stderr", f"{len(err)} bytes")
