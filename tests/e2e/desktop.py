"""Every display a window test runs on, started here and ended when the
Desktop closes, so that tests can run in parallel: Xvfb, openbox on it,
weston's headless compositor with its Xwayland, and a Wine prefix with its
wineserver.

One readiness rule: a server is ready when it has said so on a channel of
its own (Xvfb's -displayfd pipe, openbox's --startup hook, weston's log) and
then answers as a client sees it; until then it is polled, a server that
ends fails at once, and the deadline holds on a loaded machine. One way to
end: each process starts in a session of its own, and its whole group is
asked to end, then killed. One failure report: DesktopFailed names what did
not come up, whether it still runs, and the end of its log.

    python3 -m e2e.desktop [--screen WxHxD] [--window-manager] -- COMMAND ...

runs COMMAND on a fresh Xvfb (and openbox) and exits with its status.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Seconds. A loaded machine can take several to bring a server up; on a
# fresh install openbox's start alone, rescanning stale font caches, has
# taken over one, and a first start of Wine tens.
SERVER_DEADLINE = 60
WINE_DEADLINE = 120
END_DEADLINE = 30


class DesktopFailed(Exception):
    pass


def wine64():
    for candidate in ("/usr/lib/wine/wine64", "wine64"):
        path = shutil.which(candidate)
        if path:
            return path
    # Debian's plain "wine" says wine32 is missing on every start, which a
    # test of a program's output would take for the program's.
    raise DesktopFailed("wine64 not found (apt-get install wine64)")


class Desktop:
    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="kestrel-desktop.")
        # Qt and weston want XDG_RUNTIME_DIR set and private.
        xdg = os.path.join(self.work, "xdg")
        os.mkdir(xdg, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=xdg)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)
        self.processes = []
        self.logs = {}
        self.display = None
        self.wine = None
        # Display numbers drawn apart from any seeded stream.
        self._numbers = random.SystemRandom()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def path(self, name):
        return os.path.join(self.work, name)

    # Starting, waiting, ending: the same for every server.

    def start(self, command, env=None, **kwargs):
        process = subprocess.Popen(command, env=env or self.env, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def log_tail(self, name, lines=5):
        path = self.logs.get(name)
        if not path or not os.path.exists(path):
            return f"(no {name})"
        text = open(path, errors="replace").read().splitlines()
        return " | ".join(text[-lines:]) or "(empty)"

    def await_ready(self, name, process, ready, deadline=SERVER_DEADLINE):
        """Polls ready() until it gives something true, which it returns;
        DesktopFailed when the process ends or the deadline passes first."""
        end = time.monotonic() + deadline
        while True:
            value = ready()
            if value:
                return value
            if process.poll() is not None or time.monotonic() > end:
                state = f"has ended with status {process.returncode}" if process.poll() is not None \
                    else f"runs, but not ready after {deadline} s"
                raise DesktopFailed(f"{name} did not start ({state}): {self.log_tail(name)}")
            time.sleep(0.05)

    def answers(self, display, env=None):
        return subprocess.run(["xdpyinfo", "-display", display], env=env or self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=SERVER_DEADLINE).returncode == 0

    def end(self, process):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            process.wait(timeout=END_DEADLINE)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            self.end(process)
        self.processes = []
        if self.wine and not self.wine.persistent:
            self.wine.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def _reader(self, fd):
        """A ready() that collects what fd says up to its first line."""
        os.set_blocking(fd, False)
        said = bytearray()

        def line():
            try:
                said.extend(os.read(fd, 64) or b"")
            except BlockingIOError:
                pass
            return said.decode(errors="replace").strip() if said.endswith(b"\n") else None
        return line

    # The servers.

    def start_xvfb(self, *arguments, screen="800x600x24", env=None):
        """Starts an Xvfb on a free display and makes it the desktop's. The
        number is drawn at random: an Xvfb that picks a free one itself
        tries the numbers of servers already running and, when several start
        at once, unlinks their sockets. -displayfd only reports that the
        server is up. -noreset: else the server resets when its last client
        (the check below) leaves, and refuses the next one meanwhile."""
        env = env or self.env
        failure = None
        for _ in range(10):
            number = self._numbers.randrange(1000, 30000)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            name = f"Xvfb :{number}"
            self.logs[name] = self.path(f"xvfb.{number}.log")
            with open(self.logs[name], "wb") as log:
                server = self.start(["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset", *arguments],
                                    env=env, pass_fds=[write_end], stdout=log, stderr=log)
            os.close(write_end)
            display = f":{number}"
            try:
                reported = self.await_ready(name, server, self._reader(read_end))
                if reported == str(number) and self.answers(display, env):
                    self.display = display
                    self.env["DISPLAY"] = display
                    return display
                failure = DesktopFailed(f"{name} reported {reported!r} and answers no client")
            except DesktopFailed as failed:
                failure = failed
            finally:
                os.close(read_end)
            self.end(server)
        raise DesktopFailed(f"no Xvfb could be started: {failure}")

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
        self.logs["openbox"] = self.path(f"openbox.{number}.log")
        with open(self.logs["openbox"], "wb") as log:
            openbox = self.start(["openbox", "--sm-disable", "--startup", f"sh -c 'echo ready >{ready}'"],
                                 env=env, stdout=log, stderr=log)
        try:
            said = self.await_ready("openbox", openbox, self._reader(reader))
        finally:
            os.close(reader)
        if said != "ready":
            raise DesktopFailed(f"openbox on {self.display} said {said!r}: {self.log_tail('openbox')}")

    def start_wayland(self, width=800, height=600):
        """weston's headless compositor with Xwayland, its X display made
        the desktop's; returns it. weston takes the first free X display
        from :0 up and starts Xwayland when the first X client connects."""
        # weston binds the X display's socket itself and crashes when the
        # folder is missing, as on a machine where no X server has run yet.
        try:
            os.mkdir("/tmp/.X11-unix")
            os.chmod("/tmp/.X11-unix", 0o1777)  # as an X server leaves it
        except FileExistsError:
            pass
        socket = f"kestrel-{os.getpid()}-{self._numbers.randrange(10**6)}"
        self.logs["weston"] = self.path("weston.log")
        with open(self.path("weston.err"), "wb") as err:
            weston = self.start(["weston", "--backend=headless-backend.so", "--xwayland", f"--socket={socket}",
                                 "--idle-time=0", f"--width={width}", f"--height={height}",
                                 f"--log={self.logs['weston']}"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)

        def listening():
            try:
                found = re.search(r"xserver listening on display (:\d+)", open(self.logs["weston"]).read())
            except FileNotFoundError:
                return None
            return found and found.group(1)
        display = self.await_ready("weston", weston, listening)
        self.await_ready("weston", weston, lambda: self.answers(display))
        self.display = display
        self.env.update(DISPLAY=display, WAYLAND_DISPLAY=socket)
        return display

    def start_wine(self, prefix, persistent=False):
        """A Wine prefix (made when missing) with its wineserver running;
        the desktop's programs run in it (Wine.command). A persistent server
        stays up after the desktop closes, so that the next test's programs
        start on a warm one; it ends itself five minutes after its last
        client should stop never come."""
        self.wine = Wine(prefix, persistent)
        self.wine.start()
        return self.wine


class Wine:
    """A private prefix and the wineserver that serves it."""

    def __init__(self, prefix, persistent=False):
        self.prefix = os.path.abspath(prefix)
        self.persistent = persistent

    def environment(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["WINEPREFIX"] = self.prefix
        env["WINEDEBUG"] = "-all"
        # No prompts to install Mono or Gecko, which nothing here needs.
        env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def command(self, command):
        return [wine64(), *command]

    @staticmethod
    def start_server(env, persistence):
        """Returns once the server it forked is ready (or one already is).
        Its output goes to a file: the server keeps a pipe open."""
        with tempfile.TemporaryFile() as err:
            server = subprocess.run(["wineserver", persistence], env=env,
                                    stdout=subprocess.DEVNULL, stderr=err, timeout=WINE_DEADLINE)
            err.seek(0)
            said = err.read().decode(errors="replace")[-600:]
        if server.returncode != 0:
            raise DesktopFailed(f"wineserver did not start: {said}")

    def start(self, log_pixels=None):
        os.makedirs(self.prefix, exist_ok=True)
        env = self.environment()
        env.pop("DISPLAY", None)
        registry = os.path.join(self.prefix, "system.reg")
        if not os.path.exists(registry):
            # A new prefix under a server that ends with wineboot's last
            # process and writes the registry out as it ends; a server that
            # stays up writes it only on its next periodic save.
            self.start_server(env, "-p0")
            boot = subprocess.run(self.command(["wineboot", "-i"]), env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=600)
            if boot.returncode != 0:
                raise DesktopFailed(f"wineboot -i: status {boot.returncode}")
            subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=600)
        self.start_server(env, "-p300" if self.persistent else "-p0")
        # The registry as the server wrote it (a while after wineboot ends).
        end = time.monotonic() + 600
        while not os.path.exists(registry):
            if time.monotonic() > end:
                raise DesktopFailed(f"the Wine prefix {self.prefix} has no registry after 600 s")
            time.sleep(0.05)
        if log_pixels:
            self.set_log_pixels(log_pixels)

    def set_log_pixels(self, dots_per_inch):
        """The desktop's scale, as Wine 8 reads it: 96 is 100 %, 144 is 150 %.
        Programs started afterwards take it."""
        env = self.environment()
        env.pop("DISPLAY", None)
        subprocess.run(self.command(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                                     "REG_DWORD", "/d", str(dots_per_inch), "/f"]), env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WINE_DEADLINE, check=True)

    def stop(self):
        env = self.environment()
        env.pop("DISPLAY", None)
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=WINE_DEADLINE)


def main(argv):
    parser = argparse.ArgumentParser(prog="python3 -m e2e.desktop",
                                     description="Runs COMMAND on a fresh Xvfb; exits with its status.")
    parser.add_argument("--screen", default="800x600x24", help="Xvfb's screen 0 (default 800x600x24)")
    parser.add_argument("--window-manager", action="store_true", help="openbox manages the display")
    parser.add_argument("command", nargs="+", help="after --: the command and its arguments")
    options = parser.parse_args(argv)
    with Desktop() as desktop:
        try:
            desktop.start_xvfb(screen=options.screen)
            if options.window_manager:
                desktop.start_window_manager()
        except DesktopFailed as failure:
            print(f"FAIL the desktop starts: {failure}", file=sys.stderr)
            return 1
        command = desktop.start(options.command, stdin=None)
        # Ends the command with the desktop when this is asked to end.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
        return command.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
