"""The X servers, the window manager and the program under test, each
started here and ended when the Desktop closes, so that tests can run in
parallel. Every wait for one of them to come up is on an event (a pipe that
is written or closed) with a deadline generous enough for a loaded machine."""
import os
import random
import select
import shutil
import subprocess
import tempfile
import time

# Seconds. A loaded machine can take several to bring a server up, and on a
# fresh install openbox's start alone, rescanning stale font caches, has
# taken over one.
SERVER_DEADLINE = 60


class DesktopFailed(Exception):
    pass


def _read_line(fd, deadline):
    """What a pipe says before it is closed or the deadline passes."""
    data = b""
    end = time.monotonic() + deadline
    while not data.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 64)
        if not chunk:
            break
        data += chunk
    return data.decode().strip()


class Desktop:
    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="kestrel-e2e.")
        # Qt warns when XDG_RUNTIME_DIR is unset or not private.
        xdg = os.path.join(self.work, "xdg")
        os.mkdir(xdg, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=xdg)
        self.processes = []
        self.display = None
        self.openbox_log = None
        # Display numbers drawn apart from any seeded stream.
        self._numbers = random.SystemRandom()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []
        shutil.rmtree(self.work, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.work, name)

    def start(self, command, env=None, **kwargs):
        process = subprocess.Popen(command, env=env or self.env, **kwargs)
        self.processes.append(process)
        return process

    def start_xvfb(self, *arguments, screen="800x600x24", env=None):
        """Starts an Xvfb on a free display and makes it the desktop's. The
        number is drawn at random: an Xvfb that picks a free one itself
        tries the numbers of servers already running and, when several start
        at once, unlinks their sockets. -displayfd only reports that the
        server is up. -noreset: else the server resets when its last client
        (the check below) leaves, and refuses the next one meanwhile."""
        env = env or self.env
        for _ in range(10):
            number = self._numbers.randrange(1000, 30000)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            log = open(self.path(f"xvfb.{number}.log"), "wb")
            server = self.start(["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", screen,
                                 "-nolisten", "tcp", "-noreset", *arguments],
                                env=env, pass_fds=[write_end], stdout=log, stderr=log)
            os.close(write_end)
            reported = _read_line(read_end, SERVER_DEADLINE)
            os.close(read_end)
            display = f":{number}"
            if reported == str(number) and subprocess.run(
                    ["xdpyinfo", "-display", display], env=env, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, timeout=SERVER_DEADLINE).returncode == 0:
                self.display = display
                self.env["DISPLAY"] = display
                return display
            server.kill()
            server.wait()
        raise DesktopFailed("no Xvfb could be started: " + open(log.name, errors="replace").read()[-600:])

    def start_window_manager(self, bindings=True):
        """Starts openbox and returns once it manages new windows. openbox
        answers queries as soon as it holds the screen, before it has taken
        stock of the windows there; a window mapped in that gap is never
        managed. Its --startup command runs just before its event loop.
        Without bindings, Alt and Control reach the program instead of
        moving windows or switching desktops."""
        env = dict(self.env)
        if not bindings:
            config = self.path("config/openbox")
            os.makedirs(config, exist_ok=True)
            with open(os.path.join(config, "rc.xml"), "w") as rc:
                rc.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                         '<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/><mouse/></openbox_config>\n')
            env["XDG_CONFIG_HOME"] = self.path("config")
        number = self.display.lstrip(":")
        ready = self.path(f"openbox.{number}.ready")
        os.mkfifo(ready)
        # Opened first, without waiting, so that the writer finds a reader.
        reader = os.open(ready, os.O_RDONLY | os.O_NONBLOCK)
        self.openbox_log = self.path(f"openbox.{number}.log")
        with open(self.openbox_log, "wb") as log:
            openbox = self.start(["openbox", "--sm-disable", "--startup", f"sh -c 'echo ready >{ready}'"],
                                 env=env, stdout=log, stderr=log)
        said = _read_line(reader, SERVER_DEADLINE)
        os.close(reader)
        if said != "ready":
            state = "has ended" if openbox.poll() is not None else "runs"
            raise DesktopFailed(f"openbox did not start on {self.display} ({state}): {self.openbox_log_tail()}")

    def openbox_log_tail(self):
        if not self.openbox_log or not os.path.exists(self.openbox_log):
            return "(no openbox)"
        lines = open(self.openbox_log, errors="replace").read().splitlines()
        return " | ".join(lines[-5:]) or "(empty)"
