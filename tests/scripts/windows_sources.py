"""How scripts/windows.sh gets the four Windows sources, without a network:
from a folder of tarballs (KESTREL_THIRD_PARTY), each checked against its
pinned sha256, or fetched with git at its pinned commit, here from small
local repositories that stand in for the upstream ones
(KESTREL_WINDOWS_UPSTREAM, KESTREL_WINDOWS_DEPS_TABLE). A right source is
unpacked where the table says; a wrong hash (one digit off is enough), a
missing commit, a missing tarball, a tarball folder that is no folder (never
a fetch instead) or an unreachable upstream stop the script with status 3
and one line that names the source, what was wrong and both ways out.

Usage: windows_sources.py SCRIPT   (scripts/windows.sh)
"""
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# name, path in the tree (as the project's table has them), the files of
# its pinned commit; a later commit changes version.txt, so that a fetch
# of the tip instead of the pin shows.
SOURCES = [
    ("coin", "coin", {"CMakeLists.txt": "CMAKE_EXTRA_INCLUDE_FILES(WinSock2.h)\n"}),
    ("sowin", "sowin", {"src/Inventor/Win/common/stale.txt": "left by the archive\n",
                        "src/Inventor/Win/SoWinComponent.cpp": "    SetWindowPos(hwnd,HWND_TOPMOST, rect.left,\n"}),
    ("sogui", "sowin/src/Inventor/Win/common", {"SoGuiViewer.cpp.in": "viewer\n"}),
    ("soanydata", "sowin/data", {"draggerDefaults/dragger.iv": "data\n"}),
]

GIT_ENV = dict(os.environ, GIT_CONFIG_GLOBAL="/dev/null", GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t",
               GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@t")


def git(repo, *args):
    return subprocess.run(["git", "-C", repo, *args], env=GIT_ENV, check=True,
                          capture_output=True, text=True).stdout.strip()


def write(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Fixture:
    """Four upstream repositories, the tarballs of their pinned commits and
    a table pinning them."""

    def __init__(self, work):
        self.repos = os.path.join(work, "upstream")
        self.tarballs = os.path.join(work, "tarballs")
        os.makedirs(self.tarballs)
        self.rows = []
        for name, path, files in SOURCES:
            repo = os.path.join(self.repos, name)
            os.makedirs(repo)
            git(repo, "init", "-q")
            write(repo, {"COPYING": f"{name}'s licence\n", "version.txt": "pinned\n", **files})
            git(repo, "add", "-A")
            git(repo, "commit", "-q", "-m", "pinned")
            commit = git(repo, "rev-parse", "HEAD")
            write(repo, {"version.txt": "later\n"})
            git(repo, "commit", "-q", "-am", "later")
            tarball = os.path.join(self.tarballs, f"{name}-{commit[:10]}.tar.gz")
            git(repo, "archive", "--format=tar.gz", f"--prefix={name}/", "-o", tarball, commit)
            self.rows.append([name, f"https://example.invalid/{name}", commit, path, sha256(tarball)])

    def table(self, work, rows=None):
        path = os.path.join(work, "windows-deps.tsv")
        with open(path, "w") as f:
            f.write("# name\tupstream\tcommit\tpath\tsha256\n")
            for row in rows or self.rows:
                f.write("\t".join(row) + "\n")
        return path


def run(work, *args, **env):
    """The script with env (None: unset), its status and stderr lines."""
    environ = {k: v for k, v in os.environ.items() if not k.startswith("KESTREL_")}
    environ.update({k: v for k, v in env.items() if v is not None})
    result = subprocess.run(["bash", SCRIPT, *args], env=environ, cwd=work,
                            capture_output=True, text=True, timeout=120)
    return result.returncode, result.stderr.splitlines()


class WindowsSources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.work = cls.scratch.name
        cls.fixture = Fixture(cls.work)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def scratch_dir(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def test_right_sources_are_unpacked_where_the_table_says(self):
        table = self.fixture.table(self.scratch_dir("right"))
        for road, env in [("tarballs", {"KESTREL_THIRD_PARTY": self.fixture.tarballs}),
                          ("fetch", {"KESTREL_WINDOWS_UPSTREAM": self.fixture.repos})]:
            with self.subTest(road):
                out = self.scratch_dir(f"right-{road}")
                status, err = run(self.work, "sources", out, KESTREL_WINDOWS_DEPS_TABLE=table, **env)
                self.assertEqual((status, err), (0, []))
                src = os.path.join(out, "src")
                self.assertEqual(sorted(os.listdir(src)), ["coin", "sowin"])
                for name, path, files in SOURCES:
                    tree = os.path.join(src, path)
                    with open(os.path.join(tree, "COPYING")) as f:
                        self.assertEqual(f.read(), f"{name}'s licence\n", f"{path} is not {name}")
                    with open(os.path.join(tree, "version.txt")) as f:
                        self.assertEqual(f.read(), "pinned\n", f"{name}: not the pinned commit")
                # The submodule's folder holds the submodule alone.
                self.assertFalse(os.path.exists(os.path.join(src, "sowin/src/Inventor/Win/common/stale.txt")))
                with open(os.path.join(src, "coin/CMakeLists.txt")) as f:
                    self.assertIn("winsock2.h", f.read(), "Coin's header name is not changed for MinGW")
                with open(os.path.join(src, "sowin/src/Inventor/Win/SoWinComponent.cpp")) as f:
                    self.assertEqual(f.read(), "    SetWindowPos(hwnd,HWND_NOTOPMOST, rect.left,\n",
                                     "SoWin still makes the window topmost when it leaves fullscreen")

    def test_wrong_sources_stop_with_one_line(self):
        rows = self.fixture.rows
        # A tarball whose bytes are not the pinned ones: the second source,
        # so that each is seen to be checked, not only the first.
        bad = self.scratch_dir("bad-tarballs")
        for name in os.listdir(self.fixture.tarballs):
            with open(os.path.join(self.fixture.tarballs, name), "rb") as f:
                data = f.read()
            with open(os.path.join(bad, name), "wb") as f:
                f.write(data + (b"\0" if name.startswith("sowin-") else b""))
        # A commit the upstream does not have, in the last row.
        missing = [row[:] for row in rows]
        missing[3][2] = rows[0][2]
        cases = [
            # name, env, the source named, what was wrong, the two ways out
            ("wrong hash", {"KESTREL_THIRD_PARTY": bad, "KESTREL_WINDOWS_DEPS_TABLE": self.fixture.table(
                self.scratch_dir("hash"))},
             "sowin", "has sha256", ["put the right tarball there", "unset KESTREL_THIRD_PARTY"]),
            ("missing tarball", {"KESTREL_THIRD_PARTY": self.scratch_dir("empty")},
             "coin", "no coin-456aefc834.tar.gz in", ["put the git archive of", "unset KESTREL_THIRD_PARTY"]),
            ("missing commit", {"KESTREL_WINDOWS_UPSTREAM": self.fixture.repos,
                                "KESTREL_WINDOWS_DEPS_TABLE": self.fixture.table(self.scratch_dir("commit"),
                                                                                 missing)},
             "soanydata", f"has no commit {rows[0][2]}", ["pin one it has", "set KESTREL_THIRD_PARTY"]),
            # The project's own pins, which the stand-ins do not have.
            ("pinned commit missing upstream", {"KESTREL_WINDOWS_UPSTREAM": self.fixture.repos},
             "coin", "has no commit 456aefc8340d947994ee95c0187087b83eff58e4",
             ["pin one it has", "set KESTREL_THIRD_PARTY"]),
            ("unreachable upstream", {"KESTREL_WINDOWS_UPSTREAM": os.path.join(self.work, "nowhere")},
             "coin", "cannot fetch from", ["let this machine reach it", "set KESTREL_THIRD_PARTY"]),
        ]
        for case, env, source, wrong, ways_out in cases:
            with self.subTest(case):
                status, err = run(self.work, "sources", self.scratch_dir(f"out-{case}"), **env)
                self.assertEqual(status, 3, err)
                self.assertEqual(len(err), 1, f"not one line: {err}")
                self.assertTrue(err[0].startswith(f"windows.sh: {source}: "), err[0])
                for part in [wrong, *ways_out]:
                    self.assertIn(part, err[0])

    def test_a_hash_one_digit_off_is_refused(self):
        # The pinned hash of the second source changed in one digit, at its
        # start, in its middle and at its end: the whole hash is compared,
        # not the part the message shows.
        sha = self.fixture.rows[1][4]
        for at in (0, 31, 63):
            with self.subTest(f"digit {at}"):
                rows = [row[:] for row in self.fixture.rows]
                rows[1][4] = sha[:at] + format((int(sha[at], 16) + 1) % 16, "x") + sha[at + 1:]
                table = self.fixture.table(self.scratch_dir(f"digit-{at}"), rows)
                status, err = run(self.work, "sources", self.scratch_dir(f"out-digit-{at}"),
                                  KESTREL_THIRD_PARTY=self.fixture.tarballs, KESTREL_WINDOWS_DEPS_TABLE=table)
                self.assertEqual(status, 3, err)
                self.assertEqual(len(err), 1, f"not one line: {err}")
                self.assertTrue(err[0].startswith("windows.sh: sowin: "), err[0])
                self.assertIn("put the right tarball there", err[0])

    def test_a_tarball_folder_that_is_not_one_stops_without_fetching(self):
        # The upstream stand-ins would serve every source: a fetch instead
        # of the stop would succeed.
        table = self.fixture.table(self.scratch_dir("no-folder"))
        for case, folder in [("missing", os.path.join(self.work, "nowhere")), ("a file", table)]:
            with self.subTest(case):
                status, err = run(self.work, "sources", self.scratch_dir(f"out-no-folder-{case}"),
                                  KESTREL_THIRD_PARTY=folder, KESTREL_WINDOWS_DEPS_TABLE=table,
                                  KESTREL_WINDOWS_UPSTREAM=self.fixture.repos)
                self.assertEqual(status, 3, err)
                self.assertEqual(len(err), 1, f"not one line: {err}")
                self.assertTrue(err[0].startswith("windows.sh: coin: "), err[0])
                for part in [folder, "unset KESTREL_THIRD_PARTY"]:
                    self.assertIn(part, err[0])

    def test_usage_comes_before_any_source(self):
        for args in [["bogus"], ["sources"], ["test", "extra"]]:
            with self.subTest(" ".join(args)):
                status, err = run(self.work, *args, KESTREL_THIRD_PARTY=os.path.join(self.work, "nowhere"))
                self.assertEqual(status, 2)
                self.assertEqual(len(err), 1, err)
                self.assertIn("usage:", err[0])


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
