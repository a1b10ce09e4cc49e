"""Real key and mouse strokes (XTEST, through xdotool), as a user's."""
import subprocess

# Seconds for one xdotool command; --sync waits have no deadline of their own.
COMMAND_DEADLINE = 30


class XInput:
    def __init__(self, env, window_of=None):
        """window_of: where keys go to the window itself (its .window),
        not to the one holding the focus."""
        self.env = env
        self.window_of = window_of

    def xdotool(self, *arguments, deadline=COMMAND_DEADLINE):
        """Runs xdotool; whether it succeeded within the deadline."""
        try:
            return subprocess.run(["xdotool", *map(str, arguments)], env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=deadline).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def key(self, name):
        if self.window_of:
            self.xdotool("key", "--window", self.window_of.window, name)
        else:
            self.xdotool("key", "--delay", "0", name)

    def move_to(self, window, x, y):
        self.xdotool("mousemove", "--window", window, int(x), int(y))

    def click(self, button=1):
        self.xdotool("click", button)
