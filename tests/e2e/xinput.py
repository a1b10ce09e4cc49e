"""Real key and mouse strokes (XTEST, through xdotool), as a user's."""
import subprocess
import time

# Seconds for one xdotool command; --sync waits have no deadline of their own.
COMMAND_DEADLINE = 30


class XInput:
    def __init__(self, env):
        self.env = env

    def xdotool(self, *arguments, deadline=COMMAND_DEADLINE):
        """Runs xdotool; whether it succeeded within the deadline."""
        try:
            return subprocess.run(["xdotool", *map(str, arguments)], env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=deadline).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def key(self, name):
        self.xdotool("key", "--delay", "0", name)

    def move_to(self, window, x, y):
        self.xdotool("mousemove", "--window", window, int(x), int(y))

    def click(self, button=1):
        self.xdotool("click", button)

    def drag_slowly(self, dx, dy):
        """A slow drag from where the pointer is, six steps of dx by dy,
        released after the pointer has stopped, so the viewer does not keep
        spinning. The pauses pace the strokes; nothing is judged by them."""
        self.xdotool("mousedown", 1)
        for _ in range(6):
            self.xdotool("mousemove_relative", "--", int(dx), int(dy))
            time.sleep(0.03)
        time.sleep(0.5)
        self.xdotool("mouseup", 1)
        # On a loaded machine the release may still look like a flick and set
        # the view spinning; a click without motion stops it.
        time.sleep(0.3)
        self.click(1)
