"""The harness's capture of a Windows program under Wine: the GL window is
found by what it is (the only child of the 1x1 window Wine keeps it in),
wherever Wine parks that window, and a capture that fails says why in the
report."""
import os
import tempfile
import unittest

from .capture import CaptureFailed, only_children_of_1x1
from .run import Run


def tree(*lines):
    return "\n".join(["  Root window id: 0x1fe (the root window) (has no name)",
                      "  Parent window id: 0x0 (none)", *lines]) + "\n"


TOP = ['     0x400001 "kestrel_100": ("kestrel_100.exe" "Wine")  484x446+10+20  +10+20',
       "        1 child:",
       "        0x400005 (has no name): ()  484x446+0+0  +10+20"]


class GLWindow(unittest.TestCase):
    # name, tree, the windows found
    CASES = [
        ("Wine 8: the 1x1 parent at -1,-1", tree(*TOP,
         "     0x400002 (has no name): ()  1x1+-1+-1  +-1+-1",
         "        1 child:",
         "        0x400003 (has no name): ()  420x412+0+0  +-1+-1"), [(420, 412, "0x400003")]),
        ("Wine 10: the 1x1 parent at 0,0", tree(*TOP,
         "     0x400002 (has no name): ()  1x1+0+0  +0+0",
         "        1 child:",
         "        0x400003 (has no name): ()  420x398+0+0  +0+0"), [(420, 398, "0x400003")]),
        ("a large window at -1,-1 of a parent that is not 1x1", tree(*TOP,
         "     0x400002 (has no name): ()  500x500+-1+-1  +-1+-1",
         "        1 child:",
         "        0x400003 (has no name): ()  420x412+0+0  +-1+-1"), []),
        ("a 1x1 window with two children", tree(*TOP,
         "     0x400002 (has no name): ()  1x1+0+0  +0+0",
         "        2 children:",
         "        0x400003 (has no name): ()  420x412+0+0  +0+0",
         "        0x400004 (has no name): ()  200x200+0+0  +0+0"), []),
        ("the 1x1 window deeper in the tree, with a sibling after it", tree(*TOP[:2],
         "        0x400002 (has no name): ()  1x1+0+0  +10+20",
         "           1 child:",
         "           0x400003 (has no name): ()  420x398+0+0  +10+20",
         "        0x400006 (has no name): ()  300x300+0+0  +10+20"), [(420, 398, "0x400003")]),
    ]

    def test_cases(self):
        for name, text, found in self.CASES:
            with self.subTest(name):
                self.assertEqual(only_children_of_1x1(text), found)


class FailingCapture:
    def __init__(self, display, work):
        pass

    def window_picture(self, window_id):
        raise CaptureFailed("no GL window: the reason itself")


class StandInDesktop:
    logs = {}


class CaptureFailure(unittest.TestCase):
    def test_the_report_names_the_reason(self):
        with tempfile.TemporaryDirectory() as work:
            run = Run(os.path.join(work, "kestrel_100.exe"), "particles", "wine.session", StandInDesktop(),
                      os.path.join(work, "shots"), capture=FailingCapture)
            run.capture, run.env = FailingCapture("", work), {"PATH": os.environ.get("PATH", "")}
            self.assertIsNone(run.until("rest", lambda pixels: True, deadline=0))
            self.assertIn("no GL window: the reason itself", run.seen())


if __name__ == "__main__":
    unittest.main()
