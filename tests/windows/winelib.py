"""Wine, a private X display and the X tools the Windows tests drive them with.

Every wait here is on an event with a deadline; none decides by how fast the
machine is.
"""

import os
import random
import re
import shutil
import subprocess
import tempfile
import time

# Generous: a loaded two-core machine has taken tens of seconds for a first
# start of Wine.
DEADLINE = 120.0


def wine64():
    for candidate in ("/usr/lib/wine/wine64", "wine64"):
        path = shutil.which(candidate)
        if path:
            return path
    # Debian's plain "wine" says wine32 is missing on every start, which a
    # test of a program's output would take for the program's.
    raise SystemExit("wine64 not found (apt-get install wine64)")


def wait_for(what, condition, deadline=DEADLINE, poll=0.05):
    """Polls condition until it returns something true, and returns that;
    fails with what was awaited after deadline seconds."""
    end = time.monotonic() + deadline
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise AssertionError(f"waited {deadline:.0f} s for {what}")
        time.sleep(poll)


def inherited_display():
    return os.environ.get("DISPLAY") or None


class Wine:
    """A private prefix and the wineserver that serves it."""

    def __init__(self, prefix):
        self.prefix = os.path.abspath(prefix)

    def environment(self, display=None, extra=None):
        env = dict(os.environ)
        env["WINEPREFIX"] = self.prefix
        env["WINEDEBUG"] = "-all"
        # No prompts to install Mono or Gecko, which nothing here needs.
        env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        env.update(extra or {})
        return env

    def start(self, log_pixels=None):
        os.makedirs(self.prefix, exist_ok=True)
        # Persistent, so that each program starts on a warm server; should
        # stop never come, it ends itself five minutes after its last client.
        # It returns once the server it forked is ready (or one already is).
        subprocess.run(["wineserver", "-p300"], env=self.environment(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=DEADLINE)
        if not os.path.exists(os.path.join(self.prefix, "system.reg")):
            subprocess.run([wine64(), "wineboot", "-i"], env=self.environment(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=600, check=True)
        # wineboot can return before the registry is written out.
        wait_for("the Wine prefix's registry", lambda: os.path.exists(
            os.path.join(self.prefix, "system.reg")), deadline=600)
        if log_pixels:
            self.set_log_pixels(log_pixels)

    def set_log_pixels(self, dots_per_inch):
        """The desktop's scale, as Wine 8 reads it: 96 is 100 %, 144 is 150 %.
        Programs started afterwards take it."""
        subprocess.run([wine64(), "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", str(dots_per_inch), "/f"], env=self.environment(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=DEADLINE,
                       check=True)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.environment(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=DEADLINE)

    def run(self, command, display=None, timeout=600):
        """Runs to the end; its output is read from files, since Wine's own
        helper processes may hold a pipe open long after the program ends."""
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            process = subprocess.run([wine64(), *command], env=self.environment(display),
                                     stdout=out, stderr=err, timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(process.args, process.returncode, out.read(),
                                               err.read())

    def popen(self, command, display, out, err, extra_env=None):
        return subprocess.Popen([wine64(), *command], env=self.environment(display, extra_env),
                                stdout=out, stderr=err)


class Display:
    """An Xvfb of its own with openbox managing it; a context manager."""

    def __init__(self, size="800x600"):
        self.size = size
        self.processes = []
        self.work = tempfile.mkdtemp(prefix="kestrel-windows-")
        self.name = None

    def __enter__(self):
        try:
            self._start_xvfb()
            self._start_openbox()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(self.work, ignore_errors=True)

    def _start_xvfb(self):
        # A number drawn at random and checked by its lock: several test
        # runs start servers at once (see tests/e2e/display.sh).
        for _ in range(20):
            number = random.randint(1000, 29999)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            log = open(os.path.join(self.work, "xvfb.log"), "w")
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                 f"{self.size}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=[write_end], stdout=log, stderr=log)
            os.close(write_end)
            with os.fdopen(read_end) as reported:
                answer = reported.readline().strip()  # empty when it failed
            if answer == str(number):
                self.processes.append(xvfb)
                self.name = f":{number}"
                return
            xvfb.kill()
            xvfb.wait()
        raise AssertionError("no Xvfb could be started")

    def _start_openbox(self):
        # --startup runs once openbox manages new windows (a window mapped
        # before that is never managed).
        ready = os.path.join(self.work, "openbox.ready")
        log = open(os.path.join(self.work, "openbox.log"), "w")
        openbox = subprocess.Popen(["openbox", "--sm-disable", "--startup", f"touch {ready}"],
                                   env=self.env(), stdout=log, stderr=log)
        self.processes.append(openbox)
        wait_for("openbox", lambda: os.path.exists(ready) or openbox.poll() is not None)
        if openbox.poll() is not None:
            raise AssertionError("openbox ended at its start")

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def tool(self, *command, check=True):
        result = subprocess.run(command, env=self.env(), capture_output=True, text=True,
                                timeout=DEADLINE)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(command)}: {result.stderr.strip()}")
        return result.stdout

    def windows(self):
        """Every window in the tree: (id, name, x, y, width, height, depth in
        the tree)."""
        tree = self.tool("xwininfo", "-root", "-tree")
        found = []
        pattern = re.compile(r'^(\s*)(0x[0-9a-f]+) (\(has no name\)|"(.*)"):.*?'
                             r'(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)')
        for line in tree.splitlines():
            match = pattern.match(line)
            if match:
                indent, wid, _, name, w, h, _, _, ax, ay = match.groups()
                found.append((wid, name or "", int(ax), int(ay), int(w), int(h), len(indent)))
        return found

    def top_level(self, title):
        """The client window titled so, once mapped (wmctrl lists only the
        windows the window manager manages), and its geometry as wmctrl
        gives it (under openbox y counts the title bar twice; see geometry)."""
        for line in self.tool("wmctrl", "-lG", check=False).splitlines():
            fields = line.split(None, 7)
            if len(fields) == 8 and fields[7] == title:
                return int(fields[0], 16), tuple(int(v) for v in fields[2:6])
        return None

    def geometry(self, window_id):
        """The window's position on the root and its size."""
        info = self.tool("xwininfo", "-id", str(window_id))
        value = lambda label: int(re.search(label + r":\s*(-?\d+)", info).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                value("Height"))

    def capture(self, window_id, path):
        """The window's own contents, as import reads them; None when the
        window is gone or not readable."""
        result = subprocess.run(["import", "-window", str(window_id), path], env=self.env(),
                                capture_output=True, timeout=DEADLINE)
        return path if result.returncode == 0 and os.path.exists(path) else None

    def screenshot(self, path):
        self.tool("import", "-window", "root", path)
        return path
