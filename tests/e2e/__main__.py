"""python3 -m e2e PROGRAM_PATH FAMILY SCENARIO
python3 -m e2e --wine-prefix DIR [--unscaled-prefix DIR] [--preload LIB]
               [--program NAME] [--contents A,B,...] [--child-windows EXE]
               [--programs-table TSV] [--version VERSION]
               EXE FAMILY wine.SCENARIO

  session    help lines; still at rest; p runs, p pauses, r resets once; an
             arrow key moves the camera and Home brings it back; a mouse
             drag moves it; e exits with 0
  close      p, then the window manager closes the window: status 0
  destroyed  p, then another client destroys the window: status 0
  minimised  p, then minimised: no frame drawn; restored, the world has
             moved on (KESTREL_REFRESH_WAIT: the swap-logging library)
  bare       no window manager: the first frame is drawn, p runs, e exits 0
  nodisplay  no usable display: status 1, the help lines only
  abuse      random keys, drags, wheel turns and resizes while running; the
             viewer comes back to its layout, p and r still answer, e exits 0
  scaled2    on a desktop scaled by 2 per screen, or by 1.5 globally, the
  scaled1.5  scene, a seek, a drag and a wheel turn look as unscaled, and
             Home brings back the start view; a right-click opens the popup
             menu at the pointer
  menu       every item of the viewer's popup menu chosen in turn: after
             each the program is alive, stderr small, p and r answer; e
             exits 0
  wayland    under weston with Xwayland and Qt asked for its wayland
             platform: drawn, p runs, e exits 0; without DISPLAY status 1

  wine.*     a Windows program under Wine in the prefix DIR, whose
             wineserver is kept up by the caller (windows.py says what each
             scenario checks)

FAMILY is particles or waves. Pictures go to $KESTREL_E2E_SHOTS (default: a
temporary folder that is removed). Status: 0 passed, 1 failed, 2 misused.
"""
import argparse
import os
import sys

from .capture import WineCapture
from .desktop import Desktop, Wine
from .layout import DRAWING_AREA_ONLY
from .run import HELP_LINES, Run

# Seconds a scenario may take before it reports where it was: under the
# ctest timeout (tests/e2e/CMakeLists.txt), so that a stuck run still says
# which step it was in and what it saw.
BUDGET = 300
# Under Wine, whose first start on a loaded machine takes tens of seconds.
WINE_BUDGET = 600


def scenarios():
    from . import abuse, menu, nodisplay, scaled, session, wayland, windows
    wine = {f"wine.{name}": (body, {"display": False, "wine": True, "wine_display": display})
            for name, (body, display) in windows.SCENARIOS.items()}
    return wine | {
        "session": (session.session, {}),
        "close": (session.close, {}),
        "destroyed": (session.destroyed, {}),
        "minimised": (session.minimised, {"program": False}),
        "bare": (session.bare, {"window_manager": False}),
        "nodisplay": (nodisplay.nodisplay, {"display": False}),
        "abuse": (abuse.abuse, {"bindings": False}),
        "menu": (menu.menu_items, {}),
        "scaled2": (scaled.scaled, {"display": False}),
        "scaled1.5": (scaled.scaled, {"display": False}),
        "wayland": (wayland.wayland, {"display": False, "focus": False}),
    }


def run_once(options, body, needs):
    program_path, family, scenario = options.program_path, options.family, options.scenario
    with Desktop() as desktop:
        shots = os.environ.get("KESTREL_E2E_SHOTS") or desktop.path("shots")
        if needs.get("wine"):
            # The prefix's wineserver is the caller's (a ctest fixture), kept up.
            run = Run(os.path.abspath(program_path), family, scenario, desktop, shots, layout=DRAWING_AREA_ONLY,
                      capture=WineCapture, focus=False, wine=Wine(options.wine_prefix, persistent=True))
            budget = WINE_BUDGET
        else:
            run = Run(os.path.abspath(program_path), family, scenario, desktop, shots,
                      focus=needs.get("focus", True))
            budget = BUDGET + (scenario == "abuse") * int(os.environ.get("KESTREL_ABUSE_KEYS", 500)) / 20
        run.options = options

        def play(run):
            if needs.get("wine_display"):
                desktop.start_xvfb()
                desktop.start_window_manager()
            if needs.get("display", True):
                desktop.start_xvfb()
                if needs.get("window_manager", True):
                    desktop.start_window_manager(bindings=needs.get("bindings", True))
                if needs.get("program", True):
                    run.start_program()
            body(run)
        run.play(play, budget)
    return run


class Usage(argparse.ArgumentParser):
    def error(self, message):
        print(f"{message}\n{__doc__}", file=sys.stderr)
        sys.exit(2)


def main(argv):
    table = scenarios()
    parser = Usage(add_help=False)
    parser.add_argument("--wine-prefix")
    parser.add_argument("--unscaled-prefix")
    parser.add_argument("--preload")
    parser.add_argument("--program")
    parser.add_argument("--contents", type=lambda text: text.split(","))
    parser.add_argument("--child-windows")
    parser.add_argument("--programs-table")
    parser.add_argument("--version")
    parser.add_argument("program_path")
    parser.add_argument("family", choices=sorted(HELP_LINES))
    parser.add_argument("scenario", choices=sorted(table))
    options = parser.parse_args(argv)
    body, needs = table[options.scenario]
    if bool(needs.get("wine")) != bool(options.wine_prefix):
        parser.error("--wine-prefix goes with the wine.* scenarios, and only with them")
    for attempt in (1, 2):
        run = run_once(options, body, needs)
        if not run.failures or run.failures != run.tracer_crashes or attempt == 2:
            break
        run.note("every failure was LeakSanitizer's tracer crashing; running the scenario once more")
    if run.failures:
        return 1
    run.note("passed")
    return 0


sys.exit(main(sys.argv[1:]))
