"""The session: what a user does with a program, start to end; the window
manager closing a running program, another client destroying its window,
the window minimised; a program on a display with no window manager."""
import os
import shutil
import subprocess
import sys
import time

from . import pictures
from .run import EXIT_DEADLINE

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "display"))
import swaps  # noqa: E402  (tests/display: the swap log's reader)

# The share of the drawing area that rain must have stirred before r is
# tried: 8 % after two seconds for the finest grid (kestrel_waves_b), 46 to
# 52 % for the others; after r, 0.2 to 0.9 % differ from the start.
WAVY = 0.05


def still(run, name, expectation):
    pixels = run.settled(name)
    run.require(pixels is not None, expectation, run.seen)
    return pixels


def session(run):
    with run.step("rest"):
        rest = run.open_window()
        seen = lambda: f"{run.keep(rest, 'rest')}: {pictures.describe(rest, run.layout)}"
        run.expect(pictures.decorated(rest, run.layout),
                   "the viewer stands in its full decoration (wheels and buttons around the drawing area)", seen)

    with run.step("p starts the simulation"):
        run.input.key("p")
        if os.environ.get("KESTREL_ANIMATION_DIR"):
            from .animation import record_animation
            record_animation(run, os.environ["KESTREL_ANIMATION_DIR"])
        running = run.changed_from(rest, "running.1")
        run.require(running is not None, "the picture changes from the one at rest", run.seen)
        running = run.changed_from(running, "running.2")
        run.require(running is not None, "running, the picture changes from frame to frame", run.seen)
        # The README's picture: the particles as they hang before the drop
        # (they are down in a fraction of a second), or water that the rain
        # has stirred for two seconds.
        if run.family == "waves":
            time.sleep(2)
            readme = run.picture()
            # r is judged against the waves: they must have had time to
            # spread, however slowly the machine let the rain fall.
            area = run.layout.drawing_area()
            wavy = run.until("waves", lambda pixels: pictures.differing(pixels, rest) >= WAVY * area.width * area.height)
            run.require(wavy is not None, f"the rain stirs at least {WAVY:.0%} of the drawing area", run.seen)
        else:
            readme = rest
        run.keep(readme, "readme")

    with run.step("p pauses"):
        run.input.key("p")
        paused = still(run, "paused", "after the second p the picture holds still")

    with run.step("r while paused resets once"):
        run.input.key("r")
        reset = run.until("reset", lambda pixels: pictures.differing(pixels, paused) > 0)
        run.require(reset is not None, "r while paused changes the picture", run.seen)
        reset = still(run, "reset", "after r while paused the picture holds still")
        if run.family == "waves":
            # Flat water looks as it did at the start; only the drops moved.
            with_waves, after_reset = pictures.differing(rest, paused), pictures.differing(rest, reset)
            run.note(f"pixels unlike the start: {with_waves} with waves, {after_reset} after r")
            run.expect(after_reset < with_waves / 4, "r makes the water flat (under a quarter of the wavy pixels)",
                       f"{after_reset} pixels unlike the start after r, {with_waves} with waves")

    with run.step("an arrow key pans"):
        run.input.key("Left")
        panned = run.until("panned", lambda pixels: pictures.differing(pixels, reset) > 0)
        run.require(panned is not None, "the arrow key moves the camera", run.seen)
        still(run, "panned", "after an arrow key the picture holds still")

    with run.step("Home brings back the start view"):
        run.input.key("Home")
        homed = run.until("home", lambda pixels: pictures.differing(pixels, reset) == 0)
        run.require(homed is not None, "the picture after r comes back", run.seen)

    with run.step("a mouse drag rotates"):
        width, height = run.geometry()
        run.input.move_to(run.window, width // 2, height // 2)
        dragged = run.drag("dragged", 10, 4)
        run.expect(pictures.differing(homed, dragged) > 0, "the mouse drag moves the camera",
                   f"the picture after the drag, {run.keep(dragged, 'dragged')}, is the one before it")

    with run.step("e exits"):
        run.input.key("e")
        run.check_exit(0)

    if run.failures == 0:
        shutil.copy(run.keep(readme, "readme"), os.path.join(run.shots, f"{run.program}.png"))
        if os.environ.get("KESTREL_SCREENSHOT_DIR"):
            shutil.copy(run.keep(readme, "readme"), os.path.join(os.environ["KESTREL_SCREENSHOT_DIR"],
                                                                 f"{run.program}.png"))


def start_running(run):
    """The window at rest, then p: the picture must change."""
    with run.step("rest"):
        rest = run.open_window()
    with run.step("p starts the simulation"):
        run.input.key("p")
        running = run.changed_from(rest, "running")
        run.require(running is not None, "the picture changes from the one at rest", run.seen)


def close(run):
    start_running(run)
    with run.step("the window manager closes the running program"):
        closing = subprocess.run(["wmctrl", "-i", "-c", run.window], env=run.env, timeout=30)
        run.expect(closing.returncode == 0, "wmctrl asks the window to close", f"wmctrl status {closing.returncode}")
        run.check_exit(0)


def destroyed(run):
    """Another client destroys the running program's window (xdotool
    windowclose: XDestroyWindow, no WM_DELETE_WINDOW): the program ends as
    when its window is closed."""
    start_running(run)
    with run.step("another client destroys the window"):
        destroying = subprocess.run(["xdotool", "windowclose", run.window], env=run.env, timeout=30)
        run.expect(destroying.returncode == 0, "xdotool destroys the window", f"xdotool status {destroying.returncode}")
        status = run.wait_exit()
        if status is None:
            run.note(f"still running {EXIT_DEADLINE} s after: {run.program_state()}")
        run.check_exit(0)


# Seconds the minimised window is watched for frames: long enough for tens
# of frames of a program that draws on, whatever the machine.
MINIMISED_SPAN = 2.0


def minimised(run):
    """A minimised window draws nothing, and the world steps on: every
    buffer swap is logged (the preloaded display emulation, no refresh
    wait); after the window manager has unmapped the window none may come,
    and the picture the restored window shows is not the one it was
    minimised on."""
    log = run.desktop.path("swaps.log")
    open(log, "w").close()
    run.start_program({"LD_PRELOAD": os.environ["KESTREL_REFRESH_WAIT"], "KESTREL_SWAP_LOG": log})
    start_running(run)
    with run.step("the minimised window draws nothing"):
        before = run.picture()
        shown_swaps = len(swaps.read_log(log)[0])
        run.input.xdotool("windowminimize", "--sync", run.window)
        end = time.monotonic() + EXIT_DEADLINE
        while run.viewable():
            run.require(time.monotonic() < end, "the window manager unmaps the minimised window", run.report)
            time.sleep(0.05)
        hidden_at, at_hiding = time.monotonic(), len(swaps.read_log(log)[0])
        cpu = run.cpu_seconds()
        time.sleep(MINIMISED_SPAN)  # the span watched is the input, not a wait for an event
        hidden_swaps = len(swaps.read_log(log)[0]) - at_hiding
        used = run.cpu_seconds() - cpu
        run.note(f"{shown_swaps} swaps while shown; {hidden_swaps} in the {time.monotonic() - hidden_at:.1f} s "
                 f"minimised, {used:.2f} s of CPU meanwhile")
        run.require(not run.stopped(), "the program could run while minimised", run.report)
        # One frame may have been on its way as the window went.
        run.expect(hidden_swaps <= 1, "at most one buffer swap once the window is unmapped",
                   f"{hidden_swaps} swaps in {MINIMISED_SPAN} s")
    with run.step("restored, the window shows the world moved on"):
        run.give_focus()
        moved = run.changed_from(before, "restored")
        run.require(moved is not None, "the restored window's picture differs from the one it was minimised on",
                    run.seen)
        run.input.key("e")
        run.check_exit(0)


def bare(run):
    """With no window manager the window is never resized after it is
    mapped, and software OpenGL can lose the first frame drawn into it."""
    start_running(run)
    with run.step("e exits"):
        run.input.key("e")
        run.check_exit(0)
