"""The harness's own decision to run a scenario again: only when every
failure was LeakSanitizer's tracer crashing at the program's exit. A stand-in
program, given no display, plays each case."""
import os
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

STAND_IN = textwrap.dedent("""\
    #!/bin/sh
    printf "To start/stop simulation press 'p'\\nTo restart simulation press 'r'"
    count=$(cat "$STAND_IN_COUNT" 2>/dev/null || echo 0)
    echo $((count + 1)) >"$STAND_IN_COUNT"
    crash() {
        echo "Tracer caught signal 11: addr=0x0 pc=0x7f00 sp=0x7f00" >&2
        echo "==1==LeakSanitizer has encountered a fatal error." >&2
    }
    case "$STAND_IN_CASE" in
    first) [ "$count" -eq 0 ] && crash ;;
    always) crash ;;
    with-fault) [ "$count" -eq 0 ] && { crash; echo "a leak of our own" >&2; printf x; } ;;
    other) [ "$count" -eq 0 ] && echo "ERROR: LeakSanitizer: detected memory leaks" >&2 ;;
    esac
    # As the programs say it on a display whose OpenGL they cannot use.
    [ -n "$LIBGL_ALWAYS_INDIRECT" ] && echo "kestrel_stand_in: no usable OpenGL on display $DISPLAY" >&2
    exit 1
    """)


class TracerCrashRetry(unittest.TestCase):
    # case, status expected, runs of the scenario
    CASES = [
        ("first", 0, 2),       # one crash: tried again, then passes
        ("always", 1, 2),      # crashes again: fails after the second run
        ("with-fault", 1, 1),  # another fault beside the crash: no second run
        ("other", 1, 1),       # a real leak report is never tried again
    ]

    def test_cases(self):
        for case, status, runs in self.CASES:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as work:
                program = os.path.join(work, "kestrel_stand_in")
                with open(program, "w") as script:
                    script.write(STAND_IN)
                os.chmod(program, stat.S_IRWXU)
                env = dict(os.environ, STAND_IN_CASE=case, STAND_IN_COUNT=os.path.join(work, "count"),
                           PYTHONPATH=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                           KESTREL_E2E_SHOTS=os.path.join(work, "shots"))
                done = subprocess.run([sys.executable, "-m", "e2e", program, "particles", "nodisplay"], env=env,
                                      capture_output=True, text=True, timeout=600)
                said = done.stdout + done.stderr
                self.assertEqual(done.returncode, status, said)
                self.assertEqual(said.count("step: DISPLAY unset"), runs, said)


if __name__ == "__main__":
    unittest.main()
