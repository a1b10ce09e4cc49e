"""How a window's picture is taken. The scenarios ask a Capture for
window_picture(window_id) and never care how it is made: one per platform.

XCapture     the X window itself, decoration and drawing area
WineCapture  Wine draws an OpenGL child window into an X window of its own,
             the only child of a 1x1 window that Wine parks off the
             program's top-level window (at -1,-1 in Wine 8, at 0,0 in Wine
             10); Wine 8 never copies it to the screen, so the top-level
             window shows black there, while Wine 10 does. This takes that
             GL window (the largest such), the drawing area alone
             (layout.DRAWING_AREA_ONLY)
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


# A line of xwininfo -tree: indent, window id, ..., WxH+x+y, then the
# absolute position; or the count of the children that follow.
TREE_WINDOW = re.compile(r"^(\s*)(0x[0-9a-f]+) .*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+[+-]-?\d+[+-]-?\d+\s*$")
GL_WINDOW_LEAST = 100  # pixels each way: the smallest drawing area a test opens


def only_children_of_1x1(tree):
    """The windows of an `xwininfo -root -tree` that are the only child of
    a 1x1 window: [(width, height, id)]."""
    windows = []  # (indent, id, width, height, parent's index)
    stack = []    # indices of the windows enclosing the current line
    for line in tree.splitlines():
        found = TREE_WINDOW.match(line)
        if not found:
            continue
        indent = len(found.group(1))
        while stack and windows[stack[-1]][0] >= indent:
            stack.pop()
        windows.append((indent, found.group(2), int(found.group(3)), int(found.group(4)),
                        stack[-1] if stack else None))
        stack.append(len(windows) - 1)
    children = {}
    for index, window in enumerate(windows):
        children.setdefault(window[4], []).append(index)
    return [(windows[i][2], windows[i][3], windows[i][1]) for parent, kids in children.items()
            if parent is not None and len(kids) == 1 and windows[parent][2:4] == (1, 1) for i in kids]


class WineCapture(XCapture):
    def gl_window(self):
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True, text=True,
                              timeout=60).stdout
        held = [(w * h, window) for w, h, window in only_children_of_1x1(tree)
                if w >= GL_WINDOW_LEAST and h >= GL_WINDOW_LEAST]
        if not held:
            raise CaptureFailed(f"no GL window: no window of at least {GL_WINDOW_LEAST}x{GL_WINDOW_LEAST} is the "
                                "only child of a 1x1 window (where Wine keeps one) in xwininfo -root -tree")
        return max(held)[1]

    def window_picture(self, window_id):
        return super().window_picture(self.gl_window())
