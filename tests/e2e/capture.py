"""How a window's picture is taken. The scenarios ask a Capture for
window_picture(window_id) and never care how it is made: one per platform.

XCapture     the X window itself, decoration and drawing area
WineCapture  Wine 8 draws an OpenGL child window into a hidden X window at
             -1,-1 and never copies it to the screen, so the top-level
             window shows black there; this takes the hidden one (the
             largest such), the drawing area alone (layout.DRAWING_AREA_ONLY)
"""
import os
import re
import subprocess
import tempfile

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


class WineCapture(XCapture):
    def gl_window(self):
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True, text=True,
                              timeout=60).stdout
        hidden = [(int(w) * int(h), window) for window, w, h in
                  re.findall(r"^\s*(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+-1\+-1", tree, re.M)
                  if int(w) >= 100 and int(h) >= 100]
        if not hidden:
            raise CaptureFailed("no hidden GL window at -1,-1 of at least 100x100")
        return max(hidden)[1]

    def window_picture(self, window_id):
        return super().window_picture(self.gl_window())
