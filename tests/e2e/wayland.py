"""A Wayland session: weston's headless compositor with Xwayland, and the
environment that makes Qt pick its wayland platform. The scene is drawn, p
animates it and e ends the program with status 0 after the help lines alone;
then the same session without an X display: status 1, the help lines,
nothing on stderr.

Facts of this session that shape the steps: the headless compositor has no
keyboard, so no window has the focus and XTEST keys reach no one, while keys
sent to the window itself (xdotool key --window) do (the Run is made with
focus=False); an XTEST mouse press crashes Xwayland 22.1.9, so the mouse is
left alone; weston's X window manager ignores wmctrl -c.
"""
from . import pictures

# What a Wayland session (other than GNOME's) says, and what makes Qt take
# its wayland platform even where it would not by itself.
WAYLAND_SESSION = {"QT_QPA_PLATFORM": "wayland", "XDG_SESSION_TYPE": "wayland"}


def wayland(run):
    with run.step("weston with Xwayland"):
        run.desktop.start_wayland()
        run.start_program(WAYLAND_SESSION)
    with run.step("rest"):
        rest = run.open_window()
        run.expect(pictures.decorated(rest, run.layout), "the viewer stands in its full decoration",
                   lambda: f"{run.keep(rest, 'rest')}: {pictures.describe(rest, run.layout)}")
    with run.step("p starts the simulation"):
        run.input.key("p")
        running = run.changed_from(rest, "running.1")
        run.require(running is not None, "the picture changes from the one at rest", run.seen)
        running = run.changed_from(running, "running.2")
        run.require(running is not None, "running, the picture changes from frame to frame", run.seen)
    with run.step("e exits"):
        run.input.key("e")
        run.check_exit(0)
    with run.step("no X display"):
        run.start_program(WAYLAND_SESSION, unset=["DISPLAY"])
        run.check_exit(1)
