"""What scripts/test.sh tells its caller, without building anything: the
script runs in a scratch copy of the project's layout where what it calls is
a stand-in (scripts/deps.sh, scripts/windows.sh, and cmake and ctest first on
PATH) that notes each call and fails where a case asks. What is judged is
what a user and CI rely on: the status (0 only when every part that ran
passed, 1 when a part failed or the Windows sources are missing, 2 for a bad
argument), the last lines (which part passed, failed or was skipped, and how
to go on without the Windows sources), that a Linux failure still lets the
other trees and the Windows part run, and that --no-windows leaves Windows
alone.

Usage: test_command.py SCRIPT   (scripts/test.sh)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# Each stand-in notes "name args" and fails (status 1) when that line holds
# one of the newline-separated parts of STANDIN_FAIL. The asan tree's two
# ctest runs differ by their regex ("-E ^e2e", "-R ^e2e").
STAND_IN = r"""#!/usr/bin/env bash
set -euo pipefail
line="$(basename "$0") $*"
echo "$line" >> "$STANDIN_LOG"
while IFS= read -r part; do
  if [ -n "$part" ] && [[ "$line" == *"$part"* ]]; then
    echo "$line: failed (stand-in)"
    exit 1
  fi
done <<< "${STANDIN_FAIL:-}"
echo "$line: passed (stand-in)"
"""

# windows.sh's status is the case's (STANDIN_WINDOWS); 3 with its one line,
# as the real script says it.
WINDOWS = r"""#!/usr/bin/env bash
set -euo pipefail
echo "windows.sh $*" >> "$STANDIN_LOG"
status="${STANDIN_WINDOWS:-0}"
[ "$status" != 3 ] || echo "windows.sh: coin: no sources (stand-in)" >&2
exit "$status"
"""

LINUX_TESTS = ["ctest --test-dir build/test ", "ctest --test-dir build/asan .* -E ",
               "ctest --test-dir build/asan .* -R ", "ctest --test-dir build/clang "]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


class Fixture:
    """The script in a scratch project root, the stand-ins beside it."""

    def __init__(self, work):
        self.root = os.path.join(work, "project")
        self.bin = os.path.join(work, "bin")
        self.log = os.path.join(work, "calls")
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy(SCRIPT, os.path.join(self.root, "scripts/test.sh"))
        write(os.path.join(self.root, "scripts/deps.sh"), STAND_IN)
        write(os.path.join(self.root, "scripts/windows.sh"), WINDOWS)
        for tool in ("cmake", "ctest"):
            write(os.path.join(self.bin, tool), STAND_IN)

    def run(self, *args, fail=(), windows=0):
        """The script's status, stdout and stderr lines, and the calls it made."""
        if os.path.exists(self.log):
            os.unlink(self.log)
        environ = {k: v for k, v in os.environ.items() if not k.startswith("KESTREL_")}
        environ.update(PATH=self.bin + os.pathsep + environ.get("PATH", ""), STANDIN_LOG=self.log,
                       STANDIN_FAIL="\n".join(fail), STANDIN_WINDOWS=str(windows))
        # From elsewhere: the script finds its root from its own path.
        result = subprocess.run(["bash", os.path.join(self.root, "scripts/test.sh"), *args], env=environ,
                                cwd=os.path.dirname(self.root), capture_output=True, text=True, timeout=120)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = f.read().splitlines()
        return result.returncode, result.stdout.splitlines(), result.stderr.splitlines(), calls


class TestCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.fixture = Fixture(cls.scratch.name)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def assert_ran(self, calls, part, times=1):
        got = [c for c in calls if re.search(part, c)]
        self.assertEqual(len(got), times, f"{part!r} ran {len(got)} times, not {times}: {calls}")

    def test_status_and_last_line(self):
        # name, arguments, the calls that fail, windows.sh's status, the
        # status, the words of the last line (and of the line before it).
        cases = [
            ("all pass", [], [], 0, 0, ["Linux trees passed", "Windows passed"], []),
            ("windows fails", [], [], 1, 1, ["Linux trees passed", "Windows FAILED"], []),
            ("both fail", [], ["ctest --test-dir build/test "], 1, 1, ["Linux trees FAILED", "Windows FAILED"], []),
            ("windows sources missing", [], [], 3, 1, ["KESTREL_THIRD_PARTY", "--no-windows"],
             ["Linux trees passed", "no Coin and SoWin sources"]),
            ("windows sources missing, linux fails", [], ["ctest --test-dir build/clang "], 3, 1,
             ["KESTREL_THIRD_PARTY", "--no-windows"], ["Linux trees FAILED", "no Coin and SoWin sources"]),
            ("no windows, linux passes", ["--no-windows"], [], 0, 0, ["Linux trees passed", "Windows skipped"], []),
            # What windows.sh would say cannot reach a run that skips it.
            ("no windows, windows would fail", ["--no-windows"], [], 3, 0,
             ["Linux trees passed", "Windows skipped"], []),
            ("no windows, linux fails", ["--no-windows"], ["ctest --test-dir build/asan "], 0, 1,
             ["Linux trees FAILED", "Windows skipped"], []),
        ]
        for case, args, fail, windows, status, last, before in cases:
            with self.subTest(case):
                got, out, err, calls = self.fixture.run(*args, fail=fail, windows=windows)
                self.assertEqual(got, status, out + err)
                self.assertTrue(out, "nothing printed")
                for word in last:
                    self.assertIn(word, out[-1])
                for word in before:
                    self.assertIn(word, out[-2])
                self.assertTrue(out[-1].startswith("test.sh: "), out[-1])
                for part in LINUX_TESTS:
                    self.assert_ran(calls, part)
                skipped = "--no-windows" in args
                self.assert_ran(calls, "^windows.sh test$", 0 if skipped else 1)
                self.assert_ran(calls, "^deps.sh windows$", 0 if skipped else 1)

    def test_each_linux_failure_counts_and_the_rest_still_runs(self):
        # Each ctest run and the Clang build, failing alone: the status is 1
        # and the summary says so, every other Linux test and the Windows
        # part still ran, Windows passing.
        steps = ["ctest --test-dir build/test ", "-E ^e2e", "-R ^e2e",
                 "cmake --build build/clang ", "ctest --test-dir build/clang "]
        for step in steps:
            for args in ([], ["--no-windows"]):
                with self.subTest(step=step, args=args):
                    got, out, err, calls = self.fixture.run(*args, fail=[step])
                    self.assertEqual(got, 1, out + err)
                    self.assertIn("Linux trees FAILED", out[-1])
                    self.assertIn("Windows skipped" if args else "Windows passed", out[-1])
                    for part in LINUX_TESTS:
                        self.assert_ran(calls, part)
                    self.assert_ran(calls, "^windows.sh test$", 0 if args else 1)

    def test_a_tree_that_does_not_build_stops_without_a_verdict(self):
        # The plain and the sanitizer trees are needed by what follows: the
        # script stops there, never claiming a pass.
        for step in ["cmake -S . -B build/test ", "cmake --build build/test ", "cmake --build build/asan "]:
            with self.subTest(step):
                got, out, err, calls = self.fixture.run(fail=[step])
                self.assertNotEqual(got, 0, out + err)
                self.assertFalse(any("passed" in line for line in out if line.startswith("test.sh: ")), out)
                self.assert_ran(calls, "^ctest ", 0)
                self.assert_ran(calls, "^windows.sh ", 0)

    def test_a_bad_argument_gives_usage_before_anything_runs(self):
        for args in [["--windows"], ["bogus"], ["-h"], ["--no-windows", "extra"]]:
            with self.subTest(" ".join(args)):
                got, out, err, calls = self.fixture.run(*args)
                self.assertEqual(got, 2)
                self.assertEqual(len(err), 1, err)
                self.assertIn("usage: scripts/test.sh [--no-windows]", err[0])
                self.assertEqual(calls, [])


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
