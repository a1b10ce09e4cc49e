"""One scenario's run of one program: its steps, the waits on what the
window shows, and failure reports that name the step and say what was seen.

Every wait ends on the event it waits for or on a deadline that holds on a
loaded two-core machine; none of the verdicts depends on how fast the
machine is. A picture "holds still" only over a stretch in which the
program could have run: a stopped program (a debugger, SIGSTOP) restarts it.
"""
import contextlib
import os
import re
import shlex
import signal
import subprocess
import sys
import time
import traceback

from . import pictures
from .capture import CaptureFailed, XCapture
from .desktop import DesktopFailed
from .layout import VIEWER
from .xinput import XInput

# Seconds.
WINDOW_DEADLINE = 60   # a window to appear
PICTURE_DEADLINE = 30  # a picture to change or to hold still
EXIT_DEADLINE = 30     # the program to end
STILL_SPAN = 1.0       # a picture holds still when unchanged this long...
STILL_SHOTS = 3        # ...over at least this many pictures
DRAG_STEPS = 5         # motions of a drag that turn the camera, each waited on

HELP_LINES = {
    "particles": b"To start/stop simulation press 'p'\nTo restart simulation press 'r'",
    "waves": b"To start/stop simulation press 'p'\nTo reset rain drops press 'r'\n",
}


def tracer_crashed(stderr):
    """Whether LeakSanitizer's tracer crashed while it stopped the program's
    threads at exit (seen about once in a hundred runs under the
    sanitizers): a fault of the sanitizer runtime, not of the program."""
    return b"Tracer caught signal" in stderr and b"LeakSanitizer has encountered a fatal error" in stderr


class StepFailed(Exception):
    """What follows the failed step cannot be judged."""


class OutOfTime(Exception):
    pass


class Run:
    def __init__(self, program_path, family, scenario, desktop, shots, layout=VIEWER, capture=XCapture,
                 focus=True, wine=None):
        self.program_path = program_path
        # The window's title: a Windows program's name without its .exe.
        self.program = os.path.basename(program_path).removesuffix(".exe")
        # The prefix a Windows program runs in (desktop.Wine), else None.
        self.wine = wine
        self.family, self.scenario, self.desktop, self.shots = family, scenario, desktop, shots
        # How the window is laid out, and how its picture is taken.
        self.layout, self.capture_kind = layout, capture
        # Whether keys go to the window with the keyboard focus, as a user's
        # do, or to the window itself, where no window can hold the focus
        # (weston's headless compositor has no keyboard).
        self.focus = focus
        # Made when the program starts (start_program, open_window).
        self.capture = self.input = self.process = self.window = None
        self.capture_failure = None  # why the last picture could not be taken
        self.current = "start"
        self.failures = 0
        self.tracer_crashes = 0
        os.makedirs(shots, exist_ok=True)
        for name in os.listdir(shots):
            if name.startswith(f"{self.program}.{scenario}.") and name.endswith(".png"):
                os.unlink(os.path.join(shots, name))

    # Reporting.

    def note(self, text):
        print(f"[{self.program} {self.scenario}] {text}", flush=True)

    @contextlib.contextmanager
    def step(self, name):
        self.current = name
        self.note(f"step: {name}")
        yield

    def fail(self, expectation, seen=""):
        message = f"FAIL [{self.program} {self.scenario}] {self.current}: {expectation}"
        if seen:
            message += "\n  saw: " + seen.replace("\n", "\n  ")
        print(message, file=sys.stderr, flush=True)
        self.failures += 1

    def expect(self, ok, expectation, seen=""):
        """Fails the step unless ok; seen may be a function, called only then."""
        if not ok:
            self.fail(expectation, seen() if callable(seen) else seen)
        return ok

    def require(self, ok, expectation, seen=""):
        if not self.expect(ok, expectation, seen):
            raise StepFailed()

    @contextlib.contextmanager
    def budget(self, seconds):
        """Ends the run with a report on the step it was in when it has
        taken longer than a test may: ctest's own timeout would end it
        without a word."""
        def out_of_time(signum, frame):
            raise OutOfTime()
        previous = signal.signal(signal.SIGALRM, out_of_time)
        signal.alarm(int(seconds))
        try:
            yield
        except OutOfTime:
            self.fail(f"the scenario did not finish within its {int(seconds)} s", self.report())
        except StepFailed:
            pass
        finally:
            signal.alarm(0)
            signal.signal(signal.SIGALRM, previous)

    def play(self, body, seconds):
        """Runs body(self) within the budget; whatever ends it early ends as
        a report: a step's, the desktop's, or the harness's own."""
        with self.budget(seconds):
            try:
                body(self)
            except StepFailed:
                raise
            except DesktopFailed as failure:
                self.fail("the desktop starts", str(failure))
            except Exception:
                self.fail("the harness itself raised", traceback.format_exc())

    # The program.

    def start_program(self, changes=None, unset=(), display=None, arguments=()):
        env = dict(self.desktop.env) if self.wine is None else self.wine.environment(self.desktop.env)
        if display is not None:
            env["DISPLAY"] = display
        for name in unset:
            env.pop(name, None)
        env.update(changes or {})
        self.stdout_path = self.desktop.path("out")
        self.stderr_path = self.desktop.path("err")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            # A foreign build (scripts/arm64.sh) runs through the emulator
            # KESTREL_EMULATOR names: the machine need not know how to start it.
            command = [*shlex.split(os.environ.get("KESTREL_EMULATOR", "")), self.program_path, *arguments]
            self.process = self.desktop.start(command if self.wine is None else self.wine.command(command),
                                              env=env, stdout=out, stderr=err)
        self.env = env
        self.capture = self.capture_kind(env.get("DISPLAY", ""), self.desktop.work)
        self.input = XInput(env, None if self.focus else self)
        self.window = None

    def wait_exit(self, deadline=EXIT_DEADLINE):
        try:
            return self.process.wait(timeout=deadline)
        except subprocess.TimeoutExpired:
            return None

    def check_exit(self, expected, stderr=("nothing on stderr", lambda err: not err)):
        """The program ends with the expected status, having printed exactly
        the help lines and nothing on stderr (or what stderr, a pair of an
        expectation and its test of the bytes, asks for)."""
        status = self.wait_exit()
        if status is None:
            self.process.kill()
            self.process.wait()
        out = open(self.stdout_path, "rb").read()
        err = open(self.stderr_path, "rb").read()
        if self.wine:
            # msvcrt's text mode writes CR LF. Wine itself says where it
            # starts when the prefix was made moments before; not the
            # program's words.
            out = out.replace(b"\r\n", b"\n")
            err = re.sub(rb"^wine: could not open working directory .*\n", b"", err, flags=re.M)
        if tracer_crashed(err):
            # Says nothing about leaks either way; the run is tried again.
            self.fail("LeakSanitizer's own tracer crashed as the program ended", err[-600:].decode(errors="replace"))
            self.tracer_crashes += 1
        else:
            self.expect(status == expected, f"expected exit status {expected}",
                        f"still running after {EXIT_DEADLINE} s" if status is None else f"status {status}")
            self.expect(stderr[1](err), stderr[0], err[:600].decode(errors="replace"))
        self.expect(out == HELP_LINES[self.family], "stdout holds exactly the help lines", repr(out[:300]))

    def _stat(self):
        """The program's state letter and CPU seconds so far, from the kernel."""
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return fields[0], (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def cpu_seconds(self):
        try:
            return self._stat()[1]
        except (OSError, IndexError, ValueError, AttributeError):
            return None

    def program_state(self):
        """The kernel's word on the program: running, sleeping, stopped, ended."""
        if self.process is None:
            return "not started"
        if self.process.poll() is not None:
            return f"ended with status {self.process.returncode}"
        try:
            state, cpu = self._stat()
        except (OSError, IndexError, ValueError):
            return "gone"
        return {"R": "running", "S": "sleeping", "D": "waiting on I/O", "T": "stopped",
                "t": "stopped by a tracer"}.get(state, state) + f", {cpu:.2f} s of CPU so far"

    def stopped(self):
        return self.program_state().startswith("stopped")

    # The window.

    def xdotool_output(self, *arguments):
        try:
            done = subprocess.run(["xdotool", *map(str, arguments)], env=self.env, capture_output=True,
                                  text=True, timeout=30)
            return done.stdout.split() if done.returncode == 0 else []
        except subprocess.TimeoutExpired:
            return []

    def window_facts(self, window):
        try:
            info = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True,
                                  text=True, timeout=30).stdout
        except subprocess.TimeoutExpired:
            return {}
        facts = {}
        for line in info.splitlines():
            if ":" in line:
                key, value = line.split(":", 1)
                facts[key.strip()] = value.strip()
        return facts

    def child_layout(self, window):
        """The sizes and places of a window's child windows, as X has them:
        the drawing area among them shows how the viewer is laid out."""
        try:
            tree = subprocess.run(["xwininfo", "-tree", "-id", str(window)], env=self.env,
                                  capture_output=True, text=True, timeout=30).stdout
        except subprocess.TimeoutExpired:
            return ""
        return " ".join(re.findall(r"\d+x\d+[+-]\d+[+-]\d+", tree.split("children", 1)[-1]))

    def viewable(self):
        return self.window_facts(self.window).get("Map State") == "IsViewable"

    def focused(self):
        return self.xdotool_output("getwindowfocus") == [str(self.window)]

    def geometry(self):
        facts = self.window_facts(self.window)
        return (int(facts.get("Width", 0)), int(facts.get("Height", 0)))

    def open_window(self, deadline=WINDOW_DEADLINE):
        """Waits for the program's window and gets it ready for keys; returns
        its first picture, drawn and at rest."""
        end = time.monotonic() + deadline
        while not self.window:
            found = self.xdotool_output("search", "--onlyvisible", "--name", f"^{self.program}$")
            if found:
                self.window = found[0]
            elif time.monotonic() > end or self.process.poll() is not None:
                self.fail(f"a visible window named {self.program} within {deadline} s", self.report())
                raise StepFailed()
            else:
                time.sleep(0.05)
        if not self.focus:
            rest = self.settled("rest")
            self.require(rest is not None, "the first frame is drawn and holds still", self.seen)
            return rest
        return self.ready_for_keys()

    def ready_for_keys(self):
        """A key typed now reaches the scene: the window is mapped, holds the
        keyboard focus and has drawn its first frame, which holds still."""
        self.give_focus()
        rest = self.settled("rest")
        self.require(rest is not None, "the first frame is drawn and holds still", self.seen)
        # The window manager may still move the focus while the first frame
        # comes; a key must not go elsewhere.
        self.give_focus()
        return rest

    def give_focus(self):
        end = time.monotonic() + PICTURE_DEADLINE
        while not (self.viewable() and self.focused()):
            if time.monotonic() > end:
                self.fail("the window is mapped and holds the keyboard focus", self.report())
                raise StepFailed()
            self.input.xdotool("windowactivate", "--sync", self.window)
            self.input.xdotool("windowfocus", "--sync", self.window)

    def report(self):
        """What could be seen of the program: its windows, their size and map
        state, where the keyboard focus is, the program's state, the ends of
        its stderr and of the window manager's log."""
        lines = []
        windows = self.xdotool_output("search", "--name", f"^{self.program}$") if self.process else []
        if not windows:
            lines.append(f"no window named {self.program}")
        focus = self.xdotool_output("getwindowfocus")
        for window in windows:
            facts = self.window_facts(window)
            lines.append(f"window {window}: {facts.get('Width')}x{facts.get('Height')}, {facts.get('Map State')}"
                         + (", has the keyboard focus" if focus == [window] else ""))
            children = self.child_layout(window)
            if children:
                lines.append(f"  its child windows: {children}")
        if windows and focus not in ([w] for w in windows):
            lines.append(f"keyboard focus on window {' '.join(focus) or 'none'}")
        lines.append(f"program: {self.program_state()}")
        if self.process:
            lines.append("program's stderr: " + open(self.stderr_path, "rb").read()[-600:].decode(errors="replace"))
        for server in ("openbox", "weston"):
            if server in self.desktop.logs:
                lines.append(f"{server}'s log: " + self.desktop.log_tail(server))
        return "\n".join(lines)

    # Pictures.

    def picture(self):
        """The window's picture, or None; then capture_failure says why, for
        the report (a wait goes on taking pictures until its deadline)."""
        try:
            pixels = self.capture.window_picture(self.window)
        except (CaptureFailed, subprocess.TimeoutExpired, OSError) as failure:
            self.capture_failure = f"{type(failure).__name__}: {failure}"
            return None
        self.capture_failure = None
        return pixels

    def keep(self, pixels, name):
        """Saves a picture among the run's shots; returns its path."""
        path = os.path.join(self.shots, f"{self.program}.{self.scenario}.{name}.png")
        if pixels is not None:
            pictures.save(pixels, path)
        return path

    def seen(self):
        """The last picture a wait saw, where it is kept, and the report."""
        words = f"last picture {self.keep(self.last, self.last_name)}: {pictures.describe(self.last, self.layout)}\n"
        if self.last is None and self.capture_failure:
            words += f"the last picture could not be taken: {self.capture_failure}\n"
        if self.changes:
            words += f"the picture changed {self.changes} times in {self.shots_taken} pictures\n"
        cpu = self.cpu_seconds()
        if cpu is not None and self.wait_cpu is not None:
            # Tells a program that works but shows nothing new (it uses CPU)
            # from one that never got the stroke or is stuck (it uses none).
            words += (f"while the picture was watched ({time.monotonic() - self.wait_start:.1f} s) "
                      f"the program used {cpu - self.wait_cpu:.2f} s of CPU\n")
        return words + self.report()

    def _watch(self, name, done, deadline):
        """Takes pictures until done(pixels) holds; the last is kept under
        name. Returns it, or None when the deadline passed first."""
        self.last, self.last_name = None, name
        self.wait_start, self.wait_cpu = time.monotonic(), self.cpu_seconds()
        self.changes = self.shots_taken = 0
        end = time.monotonic() + deadline
        while True:
            self.last = self.picture()
            self.shots_taken += 1
            if self.last is not None and done(self.last):
                self.keep(self.last, name)
                return self.last
            if time.monotonic() > end:
                self.keep(self.last, name)
                return None
            time.sleep(0.05)

    def settled(self, name, deadline=PICTURE_DEADLINE, drawn=True):
        """Waits until the scene is drawn (unless drawn is false: a draw
        style that lights few pixels; or as drawn, a test of the pixels with
        the layout, says) and holds still; returns the picture, or None."""
        still = {"since": None, "pixels": None, "shots": 0}
        shows = drawn if callable(drawn) else pictures.drawn if drawn else None

        def holds_still(pixels):
            now = time.monotonic()
            if self.stopped() or (shows and not shows(pixels, self.layout)) or still["pixels"] is None \
                    or pictures.differing(pixels, still["pixels"]):
                if still["pixels"] is not None and pictures.differing(pixels, still["pixels"]):
                    self.changes += 1
                still.update(since=now, pixels=pixels, shots=1)
                return False
            still["shots"] += 1
            return still["shots"] >= STILL_SHOTS and now - still["since"] >= STILL_SPAN
        return self._watch(name, holds_still, deadline)

    def changed_from(self, before, name, deadline=PICTURE_DEADLINE):
        """Waits until the picture differs from before; returns it, or None."""
        return self._watch(name, lambda pixels: pictures.differing(pixels, before) > 0, deadline)

    def until(self, name, done, deadline=PICTURE_DEADLINE):
        return self._watch(name, done, deadline)

    # Input whose effect is judged.

    def key_changes(self, key, before, name, expectation):
        """Types key; the picture must then change from before. Returns it."""
        self.input.key(key)
        after = self.changed_from(before, name)
        self.require(after is not None, expectation, self.seen)
        return after

    def key_stills(self, key, name, expectation):
        """Types key; the picture must then hold still. Returns it."""
        self.input.key(key)
        still = self.settled(name)
        self.require(still is not None, expectation, self.seen)
        return still

    def drag(self, name, dx, dy, steps=DRAG_STEPS):
        """A drag with button 1 from where the pointer is, as discrete
        motions of dx by dy, each sent only once the picture has shown the
        last; released once the picture has held still, so that the viewer
        never takes the release for a flick and spins on. Two runs given the
        same strokes then turn the camera alike however fast the machine
        delivers them: Qt drops a motion when a later one waits behind it.
        The examiner viewer turns nothing on the first motion after a press
        (it only notes where the pointer is), so that one is followed by
        the picture holding still: time in which the program, not stopped,
        takes it. Returns the picture after the release; the step fails when
        a motion shows nothing or the picture never rests."""
        self.input.xdotool("mousedown", 1)
        self.input.xdotool("mousemove_relative", "--", int(dx), int(dy))
        shown = self.settled(f"{name}.0")
        self.require(shown is not None, "after the button goes down the picture holds still", self.seen)
        for motion in range(1, steps + 1):
            self.input.xdotool("mousemove_relative", "--", int(dx), int(dy))
            shown = self.changed_from(shown, f"{name}.{motion}")
            self.require(shown is not None, f"motion {motion} of the drag moves the camera", self.seen)
        held = self.settled(f"{name}.held")
        self.require(held is not None, "with the button still down the picture holds still", self.seen)
        self.input.xdotool("mouseup", 1)
        released = self.settled(name)
        self.require(released is not None, "after the release the picture holds still", self.seen)
        return released
