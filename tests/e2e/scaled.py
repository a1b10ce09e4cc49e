"""A scaled (high-DPI) desktop:
  scaled2    QT_SCREEN_SCALE_FACTORS=2, as KDE sets it for 200 %
  scaled1.5  QT_SCALE_FACTOR=1.5
The program runs twice, unscaled and scaled, each on its own display and
with time() fixed (the library KESTREL_FIXED_TIME names, preloaded) so that
both draw the same random scene. Both runs take the same steps, given in
device-independent pixels: rest, a seek (s, then a click), a mouse drag, a
wheel turn, each followed by Home. After each step the scaled window, shrunk
to the unscaled window's size, must show the unscaled picture in the
drawing area, and Home must bring back the start picture. Then a right-click
in the drawing area opens the viewer's popup menu: its window must appear at
the pointer, as far from it unscaled as scaled once the ratio is taken out.
"""
import os
import time

from . import pictures
from .layout import VIEWER

SCALINGS = {"scaled2": ({"QT_SCREEN_SCALE_FACTORS": "2"}, 2.0), "scaled1.5": ({"QT_SCALE_FACTOR": "1.5"}, 1.5)}
# Big enough for a window scaled by 2 (1000 x 780 pixels).
LARGE_SCREEN = "1600x1200x24"
# RMSE (0 to 1) of the drawing areas, both blurred by a pixel first, since
# shrinking blends the edges the unscaled picture draws hard. Measured on
# llvmpipe: a correct scaled picture differs by 0.004 to 0.05 (water the
# least; Coin tessellates a sphere by its size on screen, so at 2 it draws
# rounder); drawn in the wrong pixels the scene differs by 0.11 or more,
# and a seek or drag mapped to the wrong pixels by 0.13 or more.
RMSE_LIMIT = 0.075
# Where the seek, the drag and the wheel turn start, in the drawing area.
POINT = (220, 180)
# Where the popup menu is opened: near the drawing area's top left, so that
# the menu fits below and right of the pointer and Qt does not move it
# there; a position scaled once too often or too seldom lands tens of
# pixels away.
MENU_POINT = (60, 40)
# Display pixels from the pointer to the menu's top left, unscaled: it
# opens two pixels below and right of the pointer (measured).
MENU_REACH = 4
MENU_ROUNDING = 1.5  # logical pixels
MENU_DEADLINE = 30  # seconds for the menu to open or to close


def unmanaged_windows(run):
    """The viewable windows of the program's process that no window manager
    manages (a popup menu, and Qt's own off the screen): {window: (x, y)},
    their top left corners in display pixels."""
    windows = {}
    for window in run.xdotool_output("search", "--onlyvisible", "--pid", run.process.pid, ""):
        facts = run.window_facts(window)
        if facts.get("Override Redirect State") == "yes" and facts.get("Map State") == "IsViewable":
            windows[window] = (int(facts["Absolute upper-left X"]), int(facts["Absolute upper-left Y"]))
    return windows


def pointer(run):
    """Where the pointer is, in display pixels of the screen."""
    words = dict(word.split("=", 1) for word in run.xdotool_output("getmouselocation", "--shell") if "=" in word)
    return (int(words.get("X", -1)), int(words.get("Y", -1)))


def wait_for_menus(run, others, done):
    """The unmanaged windows but others, once done(them) holds or the
    deadline has passed."""
    end = time.monotonic() + MENU_DEADLINE
    while True:
        menus = {window: corner for window, corner in unmanaged_windows(run).items() if window not in others}
        if done(menus) or time.monotonic() > end:
            return menus
        time.sleep(0.05)


def open_menu(run, name, ratio):
    """Opens the popup menu with a right-click at MENU_POINT and closes it
    with Escape; returns the menu's offset from the pointer in display
    pixels."""
    before = unmanaged_windows(run)
    x, y = VIEWER.in_drawing_area(*MENU_POINT)
    run.input.move_to(run.window, x * ratio, y * ratio)
    at = pointer(run)
    run.input.click(3)
    menus = wait_for_menus(run, before, lambda menus: menus)
    run.require(len(menus) == 1, f"{name}: a right-click in the drawing area opens one popup menu within "
                f"{MENU_DEADLINE} s", lambda: f"menus {menus}; pointer at {at}\n{run.report()}")
    corner = next(iter(menus.values()))
    offset = (corner[0] - at[0], corner[1] - at[1])
    run.note(f"{name}: pointer at {at}, popup menu's top left at {corner}: {offset} display pixels from it")
    run.input.key("Escape")
    left = wait_for_menus(run, before, lambda menus: not menus)
    run.require(not left, f"{name}: Escape closes the popup menu within {MENU_DEADLINE} s", str(left))
    return offset


def take_steps(run, name, ratio, changes):
    """One run of the program on a large display; returns its pictures by step."""
    desktop = run.desktop
    display = desktop.start_xvfb(screen=LARGE_SCREEN)
    desktop.start_window_manager()
    run.start_program(dict(changes, LD_PRELOAD=os.environ["KESTREL_FIXED_TIME"]), display=display)
    taken = {}

    def point_at(x, y):
        x, y = VIEWER.in_drawing_area(x, y)
        run.input.move_to(run.window, x * ratio, y * ratio)

    def check_step(step):
        moved = run.until(f"{name}.{step}", lambda pixels: pictures.differing(pixels, taken["rest"]) > 0)
        run.require(moved is not None, f"{name}: the {step} moves the camera", run.seen)
        taken[step] = run.settled(f"{name}.{step}")
        run.require(taken[step] is not None, f"{name}: after the {step} the picture holds still", run.seen)
        run.input.key("Home")
        home = run.until(f"{name}.{step}.home", lambda pixels: pictures.differing(pixels, taken["rest"]) == 0)
        run.require(home is not None, f"{name}: Home after the {step} brings back the start picture", run.seen)

    with run.step(f"{name}: rest"):
        taken["rest"] = run.open_window()
    with run.step(f"{name}: a seek"):
        run.input.key("s")
        point_at(*POINT)
        run.input.click(1)
        check_step("seek")
    with run.step(f"{name}: a mouse drag"):
        point_at(*POINT)
        run.drag(f"{name}.drag", 10 * ratio, 4 * ratio)
        check_step("drag")
    with run.step(f"{name}: a wheel turn"):
        point_at(*POINT)
        run.input.click(4)
        check_step("wheel")
    with run.step(f"{name}: a right-click opens the popup menu at the pointer"):
        taken["menu offset"] = open_menu(run, name, ratio)
    with run.step(f"{name}: e exits"):
        run.input.key("e")
        run.check_exit(0)
    return taken


def drawing_area_rmse(unscaled, scaled):
    """RMSE between the drawing areas of an unscaled picture and of a scaled
    one shrunk to the unscaled picture's size, both blurred by a pixel."""
    width, height = pictures.size(unscaled)
    area = VIEWER.drawing_area(width, height)
    return pictures.rmse(pictures.blurred(area.crop(unscaled)),
                         pictures.blurred(area.crop(pictures.resized(scaled, width, height))))


def scaled(run):
    changes, ratio = SCALINGS[run.scenario]
    with run.step("the fixed-time library"):
        run.require(os.path.isfile(os.environ.get("KESTREL_FIXED_TIME", "")),
                    "KESTREL_FIXED_TIME names the fixed-time library", os.environ.get("KESTREL_FIXED_TIME", "unset"))
    unscaled = take_steps(run, "unscaled", 1, {})
    scaled_run = take_steps(run, "scaled", ratio, changes)
    scaling = " ".join(f"{k}={v}" for k, v in changes.items())
    for step in ("rest", "seek", "drag", "wheel"):
        with run.step(f"{step}: scaled as unscaled"):
            rmse = drawing_area_rmse(unscaled[step], scaled_run[step])
            run.note(f"{scaling}, {step}: RMSE {rmse:.4f} against the unscaled picture")
            run.expect(rmse <= RMSE_LIMIT, f"the scaled picture is the unscaled one (RMSE at most {RMSE_LIMIT})",
                       f"RMSE {rmse:.4f}; pictures {run.keep(unscaled[step], 'unscaled.' + step)} and "
                       f"{run.keep(scaled_run[step], 'scaled.' + step)}")
    with run.step("the popup menu at the pointer, scaled as unscaled"):
        plain = unscaled["menu offset"]
        run.expect(all(0 <= d <= MENU_REACH for d in plain),
                   f"unscaled, the menu's top left is at most {MENU_REACH} pixels below and right of the pointer",
                   f"{plain} display pixels from it")
        offset = scaled_run["menu offset"]
        # The click's position, the drawing area's and the menu's are each
        # rounded to whole logical pixels on the way.
        run.expect(all(abs(d / ratio - p) <= MENU_ROUNDING for d, p in zip(offset, plain)),
                   f"{scaling}: the menu is as far from the pointer as unscaled, in logical pixels "
                   f"(to {MENU_ROUNDING})",
                   f"{offset} display pixels from it, {tuple(round(d / ratio, 2) for d in offset)} logical; "
                   f"unscaled {plain}")
