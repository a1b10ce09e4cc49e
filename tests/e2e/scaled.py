"""A scaled (high-DPI) desktop:
  scaled2    QT_SCREEN_SCALE_FACTORS=2, as KDE sets it for 200 %
  scaled1.5  QT_SCALE_FACTOR=1.5
The program runs twice, unscaled and scaled, each on its own display and
with time() fixed (the library KESTREL_FIXED_TIME names, preloaded) so that
both draw the same random scene. Both runs take the same steps, given in
device-independent pixels: rest, a seek (s, then a click), a mouse drag, a
wheel turn, each followed by Home. After each step the scaled window, shrunk
to the unscaled window's size, must show the unscaled picture in the
drawing area, and Home must bring back the start picture.
"""
import os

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
