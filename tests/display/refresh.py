#!/usr/bin/env python3
"""Runs the live-rate harness on one program under its own Xvfb and openbox,
on emulated displays whose swaps wait for a 60 Hz or a 30 Hz refresh (the
preloaded library of emulation/), and judges from the library's log what the
program asked of each display (swaps.py): after the first frame no swap may
wait, and no call may go to a swap control the screen lacks. The rates the
harness measures are printed, never judged: a busy machine loses ticks on
any display.

Usage: refresh.py LIVERATE_PATH PROGRAM DISPLAY... [-- PHASE_SECONDS]
  DISPLAY: a name from DISPLAYS
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import swaps  # noqa: E402  (beside this file)
from e2e.desktop import Desktop, DesktopFailed  # noqa: E402

# What each display's screen and its client library list of the swap
# controls (None: the library's defaults):
#   waiting      a driver whose swaps wait, offering all three, as most do
#   client-only  the client library knows more than the screen has: a program
#                that reads the client's string calls an EXT that does nothing
#   tear-only    the screen has GLX_EXT_swap_control_tear but not the shorter
#                name: a program that matches names by their start calls EXT
DISPLAYS = {
    "waiting": (None, None),
    "client-only": ("GLX_MESA_swap_control",
                    "GLX_EXT_swap_control GLX_MESA_swap_control GLX_SGI_swap_control"),
    "tear-only": ("GLX_EXT_swap_control_tear GLX_MESA_swap_control",
                  "GLX_EXT_swap_control GLX_EXT_swap_control_tear GLX_MESA_swap_control"),
}
# The rate the program's screen reports, which its frames are paced to:
# Xvfb's, as Qt reads it.
SCREEN_HZ = 60


def figures(output, program):
    """The harness's line of key=value figures for the program."""
    for line in output.splitlines():
        if line.startswith(program + " "):
            return dict(field.split("=", 1) for field in line.split()[1:] if "=" in field)
    return None


def measure(desktop, liverate, program, name, phase_seconds):
    """One display: the harness's run and the verdict on its log; whether it passed."""
    label = f"[{program}] display {name}:"
    screen, client = DISPLAYS[name]
    log = desktop.path(f"swaps.{name}")
    open(log, "w").close()
    env = dict(desktop.env, KESTREL_SWAP_LOG=log)
    if screen:
        env["KESTREL_FAKE_GLX_SCREEN"] = screen
    if client:
        env["KESTREL_FAKE_GLX_CLIENT"] = client
    print(f"{label} screen lists {screen or '-'}, client lists {client or '-'}", flush=True)
    try:
        done = subprocess.run([liverate, program, str(phase_seconds), "display"], env=env, capture_output=True,
                              text=True, timeout=phase_seconds * 3 + 120)
    except subprocess.TimeoutExpired:
        print(f"FAIL {label} the harness did not end within {phase_seconds * 3 + 120} s", file=sys.stderr)
        return False
    # The harness's notes, such as a rate the machine fell short of.
    for line in done.stdout.splitlines():
        if line.startswith(program + ": "):
            print(line)
    found = figures(done.stdout, program)
    if done.returncode != 0 or not found:
        print(f"FAIL {label} the harness ended with status {done.returncode} and no figures\n{done.stderr}",
              file=sys.stderr)
        return False
    print(f"{label} {found.get('ticks%60Hz')} % of the nominal rate at 60 Hz, {found.get('ticks%30Hz')} % at "
          f"30 Hz (no wait: {found.get('ticks%nominal')} %)")
    return swaps.judge(log, SCREEN_HZ, label) == 0


def started(desktop, program):
    """Xvfb and openbox for the harness; whether they came up (else why not,
    on stderr)."""
    try:
        desktop.start_xvfb()
        desktop.start_window_manager()
    except DesktopFailed as failure:
        print(f"FAIL [{program}] the desktop starts: {failure}", file=sys.stderr)
        return False
    return True


def main(argv):
    phase_seconds = 4
    if "--" in argv:
        at = argv.index("--")
        argv, phase_seconds = argv[:at], int(argv[at + 1])
    if len(argv) < 3 or any(name not in DISPLAYS for name in argv[2:]):
        print(__doc__, file=sys.stderr)
        return 2
    liverate, program, names = argv[0], argv[1], argv[2:]
    with Desktop() as desktop:
        if not started(desktop, program):
            return 1
        passed = [measure(desktop, liverate, program, name, phase_seconds) for name in names]
    if all(passed):
        print(f"[{program}] passed")
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
