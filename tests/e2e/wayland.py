#!/usr/bin/python3
"""One program on a Wayland session: under weston's headless backend, with
Xwayland, and the environment that makes Qt pick its wayland platform. The
scene is drawn, p animates it and e ends the program with status 0, having
printed nothing but the help lines. Then the same session without an X
display (no DISPLAY): status 1, the same help lines, nothing on stderr.

Usage: wayland.py PROGRAM_PATH

Facts of this session that shape the steps: the headless compositor has no
keyboard, so no window has the focus and XTEST keys reach no one, while keys
sent to the window itself (xdotool key --window, XSendEvent) do; an XTEST
mouse press crashes Xwayland 22.1.9, so the mouse is left alone; weston's X
window manager ignores wmctrl -c. Every wait is on an event, with a deadline
that holds on a loaded machine. Pictures go to $KESTREL_E2E_SHOTS.
"""

import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image

DEADLINE = 60.0  # seconds, for each wait
WINDOW_SIZE = (500, 390)  # the viewer's window as it opens: width, height
# Its drawing area: left of the button column, right of the left wheel,
# above the bottom wheels.
DRAWING_AREA = (30, 0, 470, 360)  # left, top, right, bottom


class Failure(Exception):
    pass


def wait_for(what, condition, deadline=DEADLINE):
    """Polls condition() until it gives something other than None or False,
    which it returns; Failure(what) after deadline seconds."""
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value is not None and value is not False:
            return value
        if time.monotonic() > end:
            raise Failure(f"{what} (waited {deadline:.0f} s)")
        time.sleep(0.05)


class Session:
    def __init__(self, program_path):
        self.program_path = program_path
        self.program = os.path.basename(program_path)
        self.work = tempfile.mkdtemp(prefix="kestrel-wayland.")
        self.shots = os.environ.get("KESTREL_E2E_SHOTS") or self.work
        os.makedirs(self.shots, exist_ok=True)
        runtime = os.path.join(self.work, "xdg")
        os.mkdir(runtime, 0o700)  # Wayland and Qt want it private
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)
        self.weston = None
        self.process = None
        self.window = None

    def file(self, name):
        return os.path.join(self.work, name)

    # -- the compositor ---------------------------------------------------

    def start_compositor(self):
        # weston binds the X display's socket itself and crashes when the
        # folder is missing, as on a machine where no X server has run yet.
        try:
            os.mkdir("/tmp/.X11-unix")
            os.chmod("/tmp/.X11-unix", 0o1777)  # as an X server leaves it
        except FileExistsError:
            pass
        socket = f"kestrel-{os.getpid()}"
        log = self.file("weston.log")
        # Its own process group, so that Xwayland and weston's helpers end
        # with it.
        self.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", f"--socket={socket}",
             "--idle-time=0", "--width=800", "--height=600", f"--log={log}"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.file("weston.err"), "w"), start_new_session=True)

        def listening():
            if self.weston.poll() is not None:
                raise Failure(f"weston ended with status {self.weston.returncode}: {self.tail('weston.err')}")
            try:
                with open(log) as text:
                    found = re.search(r"xserver listening on display (:\d+)", text.read())
            except FileNotFoundError:
                return None
            return found and found.group(1)

        # weston takes the first free X display from :0 up; Xwayland itself
        # starts when the first X client connects.
        display = wait_for("weston did not offer an X display", listening)
        self.env.update(DISPLAY=display, WAYLAND_DISPLAY=socket)
        wait_for(f"Xwayland did not answer on {display}", lambda: self.run_quiet(["xdpyinfo"]).returncode == 0)

    def run_quiet(self, command):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=DEADLINE)

    def tail(self, name, characters=600):
        try:
            with open(self.file(name), errors="replace") as text:
                return text.read()[-characters:]
        except FileNotFoundError:
            return ""

    # -- the program ------------------------------------------------------

    def start_program(self, without_x=False):
        # What a Wayland session (other than GNOME's) says, and what makes
        # Qt take its wayland platform even where it would not by itself.
        env = dict(self.env, QT_QPA_PLATFORM="wayland", XDG_SESSION_TYPE="wayland")
        if without_x:
            del env["DISPLAY"]
        self.process = subprocess.Popen([self.program_path], env=env, stdin=subprocess.DEVNULL,
                                        stdout=open(self.file("out"), "w"),
                                        stderr=open(self.file("err"), "w"))

    def check_exit(self, what, expected, help_lines=None):
        """Waits for the program's end; returns its stdout."""
        try:
            status = self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure(f"{what}: the program did not end within {DEADLINE:.0f} s")
        if status != expected:
            raise Failure(f"{what}: status {status}, expected {expected}; stderr: {self.tail('err')}")
        errors = self.tail("err")
        if errors:
            raise Failure(f"{what}: stderr not empty: {errors}")
        with open(self.file("out"), "rb") as out:
            printed = out.read()
        if help_lines is not None and printed != help_lines:
            raise Failure(f"{what}: stdout is not the help lines alone: {printed!r}, expected {help_lines!r}")
        return printed

    def find_window(self):
        def visible():
            if self.process.poll() is not None:
                raise Failure(f"the program ended with status {self.process.returncode}; "
                              f"stderr: {self.tail('err')}")
            found = self.run_quiet(["xdotool", "search", "--onlyvisible", "--name", f"^{self.program}$"])
            ids = found.stdout.split()
            return ids[0].decode() if ids else None

        self.window = wait_for(f"no visible X window named {self.program} (a window on Qt's wayland "
                               "platform is not an X window)", visible)

    def key(self, name):
        self.run_quiet(["xdotool", "key", "--window", self.window, name])

    def shot(self, name):
        """The window's picture as an array of RGB rows, also saved as a file."""
        taken = self.run_quiet(["import", "-window", self.window, "png:-"])
        if taken.returncode != 0 or not taken.stdout:
            return None
        picture = Image.open(io.BytesIO(taken.stdout)).convert("RGB")
        picture.save(os.path.join(self.shots, f"{self.program}.wayland.{name}.png"))
        return numpy.asarray(picture)

    def end(self):
        for process in (self.process, self.weston):
            if process and process.poll() is None:
                if process is self.weston:
                    os.killpg(process.pid, signal.SIGTERM)
                else:
                    process.kill()
                try:
                    process.wait(timeout=DEADLINE)
                except subprocess.TimeoutExpired:
                    pass
        shutil.rmtree(self.work, ignore_errors=True)


# -- what the pictures show -------------------------------------------------

def scene_drawn(picture):
    """The window as it opens, its drawing area showing a scene: not the
    black background alone, and not the white of a GL widget that never
    painted."""
    if picture is None or picture.shape[1::-1] != WINDOW_SIZE:
        return False
    left, top, right, bottom = DRAWING_AREA
    area = picture[top:bottom, left:right].astype(numpy.float32) / 255
    bright = area.max(axis=2)
    return bool(bright.max() > 0.2 and (bright > 0.95).mean() < 0.5)


def alike(first, second):
    return first is not None and second is not None and first.shape == second.shape and \
        numpy.array_equal(first, second)


def run(session):
    session.start_compositor()
    session.start_program()
    session.find_window()

    count = iter(range(10**6))
    last = {}

    def drawn_and_still():
        previous = last.get("picture")
        last["picture"] = session.shot(f"rest.{next(count)}")
        now = last["picture"]
        return scene_drawn(now) and alike(previous, now)

    try:
        wait_for("the scene was not drawn, or did not hold still, at rest", drawn_and_still)
    except Failure as failure:
        picture = last.get("picture")
        seen = "none could be taken" if picture is None else \
            f"{picture.shape[1]}x{picture.shape[0]}, drawn: {scene_drawn(picture)}"
        raise Failure(f"{failure}; last picture: {seen}")
    rest = last["picture"]

    session.key("p")

    def changed_from(before, name):
        def changed():
            now = session.shot(f"{name}.{next(count)}")
            return now if now is not None and not alike(before, now) else None
        return changed

    running = wait_for("p did not start the simulation (the picture stayed as at rest)",
                       changed_from(rest, "running.1"))
    wait_for("running, the picture did not change between frames", changed_from(running, "running.2"))

    session.key("e")
    help_lines = session.check_exit("e", 0)
    if not help_lines:
        raise Failure("e: nothing on stdout, where the help lines belong")

    session.start_program(without_x=True)
    session.check_exit("no X display", 1, help_lines)


def main():
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    session = Session(sys.argv[1])
    try:
        run(session)
    except Failure as failure:
        print(f"FAIL [{session.program} wayland]: {failure}", file=sys.stderr)
        print(f"  weston's log: {session.tail('weston.log', 400)}", file=sys.stderr)
        return 1
    finally:
        session.end()
    print(f"[{session.program} wayland] passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
