"""How a window's picture is taken. The scenarios ask a Capture for
window_picture(window_id) and never care how it is made, so another way
(for instance a program whose GL area lives in a window of its own) can
take this one's place."""
import subprocess
import tempfile
import os

from . import pictures


class CaptureFailed(Exception):
    pass


class XCapture:
    """ImageMagick's import of an X window, on the given display."""

    def __init__(self, display, work):
        self.env = dict(os.environ, DISPLAY=display)
        self.work = work

    def window_picture(self, window_id):
        with tempfile.NamedTemporaryFile(suffix=".png", dir=self.work) as shot:
            done = subprocess.run(["import", "-window", str(window_id), shot.name], env=self.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
            if done.returncode != 0 or os.path.getsize(shot.name) == 0:
                raise CaptureFailed(f"import -window {window_id}: {done.stderr.decode(errors='replace')[:300]}")
            return pictures.load(shot.name)
