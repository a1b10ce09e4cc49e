"""How scripts/distro.sh holds its tree, without a network or debootstrap: a
stand-in bootstrap (KESTREL_DISTRO_BOOTSTRAP) makes a tree of bash and a few
tools copied from this machine, the mirror is a local folder. What is judged
is what a user relies on: the tree gets the committed HEAD of the clone, the
Windows cache (read-write) and the offline sources (read-only) reach it, the
command's status comes back, a second run stops at once with one line, no
mount and no process is left behind however a run ends (killed in the middle
too), a tree that still holds a mount is never removed, and an unreachable
mirror gives one line with the way on.

Needs root and a private mount namespace (so not inside a chroot, such as
the script's own tree): without, it says so and ctest shows it skipped.
Usage: distro.py SCRIPT   (scripts/distro.sh)
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT = None
SKIP = 77

STAND_IN = r"""#!/usr/bin/env bash
# A tree to chroot into: bash, env and sleep with the libraries they load.
set -euo pipefail
tree=$2
for tool in bash env sleep; do
  path=$(command -v "$tool")
  for file in "$path" $(ldd "$path" | grep -o '/[^ ]*'); do
    cp --parents -L "$file" "$tree"
  done
done
mkdir -p "$tree/bin" "$tree/usr/bin" "$tree/tmp"
[ -e "$tree/usr/bin/env" ] || cp -L "$(command -v env)" "$tree/usr/bin/env"
[ -e "$tree/bin/bash" ] || ln -s "$(command -v bash)" "$tree/bin/bash"
echo "$1" > "$tree/release"
"""


def mounts_under(path):
    """Mount points at or under path, as this process sees them."""
    with open("/proc/self/mountinfo") as f:
        points = [line.split()[4] for line in f]
    return [p for p in points if p == path or p.startswith(path + "/")]


def processes_in(path):
    """Processes whose root is path (the tree's chroot)."""
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                if os.readlink(f"/proc/{pid}/root") == path:
                    found.append(pid)
            except OSError:
                pass
    return found


def wait_for(what, deadline=120):
    """Waits for what() to be true; a generous deadline, never a fixed sleep."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if what():
            return True
        time.sleep(0.05)
    return False


class Fixture:
    """A small clone with the script in it (a commit, then an uncommitted
    change), a mirror folder, a Windows cache with a file in it and a folder
    of offline sources."""

    def __init__(self, work):
        self.work = work
        self.repo = os.path.join(work, "clone")
        os.makedirs(os.path.join(self.repo, "scripts"))
        shutil.copy(SCRIPT, os.path.join(self.repo, "scripts/distro.sh"))
        self.write(os.path.join(self.repo, "version.txt"), "committed\n")
        env = dict(os.environ, GIT_CONFIG_GLOBAL="/dev/null", GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t",
                   GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@t")
        for args in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "one"]):
            subprocess.run(["git", "-C", self.repo, *args], env=env, check=True, capture_output=True)
        self.head = subprocess.run(["git", "-C", self.repo, "rev-parse", "HEAD"], env=env, check=True,
                                   capture_output=True, text=True).stdout.strip()
        self.cache = os.path.join(work, "cache")
        self.deps = os.path.join(self.cache, "kestrel/windows-deps")
        self.write(os.path.join(self.deps, "key/.complete"), "")
        self.third_party = os.path.join(work, "third-party")
        self.write(os.path.join(self.third_party, "coin.tar.gz"), "tarball\n")
        self.mirror = os.path.join(work, "mirror")
        self.write(os.path.join(self.mirror, "dists/stub/Release"), "")
        self.stand_in = os.path.join(work, "bootstrap")
        self.write(self.stand_in, STAND_IN)
        os.chmod(self.stand_in, 0o755)
        self.tree = os.path.join(self.cache, "kestrel/distro/stub")

    @staticmethod
    def write(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def env(self, **changes):
        environ = {k: v for k, v in os.environ.items() if not k.startswith("KESTREL_")}
        environ.update(XDG_CACHE_HOME=self.cache, KESTREL_DISTRO_BOOTSTRAP=self.stand_in,
                       KESTREL_DEBIAN_MIRROR=f"file://{self.mirror}", KESTREL_THIRD_PARTY=self.third_party)
        for name, value in changes.items():
            if value is None:
                environ.pop(name, None)
            else:
                environ[name] = value
        return environ

    def start(self, *args, **env):
        return subprocess.Popen(["bash", os.path.join(self.repo, "scripts/distro.sh"), *args], env=self.env(**env),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def run(self, *args, **env):
        """The script's status and stderr lines."""
        process = self.start(*args, **env)
        _, err = process.communicate(timeout=300)
        return process.returncode, err.splitlines()


# What the command in the tree reports, into the Windows cache (the host sees
# it there only if the cache is bound read-write).
REPORT = ("read -r head < .git/HEAD; read -r version < version.txt; "
          "(: > /mnt/third-party/x) 2>/dev/null && ro=writable || ro=read-only; "
          "echo \"$head $version $KESTREL_THIRD_PARTY $(</mnt/third-party/coin.tar.gz) $ro "
          "$(</root/.cache/kestrel/windows-deps/key/.complete)done\" > /root/.cache/kestrel/windows-deps/seen")


class Distro(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.fixture = Fixture(self.scratch.name)
        self.seen = os.path.join(self.fixture.deps, "seen")

    def tearDown(self):
        for point in mounts_under(self.scratch.name):
            subprocess.run(["umount", "-l", point])
        self.assertEqual(mounts_under(self.scratch.name), [])
        self.scratch.cleanup()

    def assert_nothing_left(self):
        """No mount and no process of the tree's, the cache whole."""
        self.assertEqual(mounts_under(self.fixture.tree), [])
        self.assertTrue(wait_for(lambda: not processes_in(self.fixture.tree)),
                        f"processes left in the tree: {processes_in(self.fixture.tree)}")
        self.assertTrue(os.path.exists(os.path.join(self.fixture.deps, "key/.complete")), "the cache was harmed")

    def test_the_tree_gets_the_commit_the_cache_and_the_sources(self):
        self.fixture.write(os.path.join(self.fixture.repo, "version.txt"), "uncommitted\n")
        status, err = self.fixture.run("stub", "bash", "-c", REPORT)
        self.assertEqual(status, 0, err)
        with open(self.seen) as f:
            self.assertEqual(f.read().split(),
                             [self.fixture.head, "committed", "/mnt/third-party", "tarball", "read-only", "done"])
        self.assertIn("uncommitted changes stay out of the tree", "\n".join(err))
        self.assert_nothing_left()

    def test_status_comes_back_and_only_a_failed_tree_stays(self):
        for command, status, kept in [("exit 0", 0, False), ("exit 3", 3, True), ("kill -SEGV $$", 139, True)]:
            with self.subTest(command):
                got, err = self.fixture.run("stub", "bash", "-c", command)
                self.assertEqual(got, status, err)
                self.assertEqual(os.path.isdir(self.fixture.tree), kept)
                self.assert_nothing_left()

    def test_a_run_killed_in_the_middle_leaves_nothing(self):
        for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGKILL]:
            with self.subTest(sig.name):
                if os.path.exists(self.seen):
                    os.unlink(self.seen)
                run = self.fixture.start("stub", "bash", "-c", REPORT + "; sleep 600")
                try:
                    self.assertTrue(wait_for(lambda: os.path.exists(self.seen)), "the command never started")
                    # Its mounts are its own, never the machine's.
                    self.assertEqual(mounts_under(self.fixture.tree), [])
                    started = time.monotonic()
                    second, err = self.fixture.run("stub", "bash", "-c", "exit 0")
                    self.assertEqual(second, 1)
                    self.assertEqual(len(err), 1, err)
                    self.assertIn("another run (pid ", err[0])
                    self.assertIn(f"is using {self.fixture.tree}", err[0])
                    self.assertLess(time.monotonic() - started, 60, "the second run waited")
                    run.send_signal(sig)
                    run.communicate(timeout=120)
                finally:
                    run.kill()
                    run.communicate()
                self.assertNotEqual(run.returncode, 0)
                self.assert_nothing_left()
                # The lock went with the run: the next one goes ahead and
                # makes the tree anew.
                status, err = self.fixture.run("stub", "bash", "-c", "exit 0")
                self.assertEqual(status, 0, err)
                self.assertFalse(os.path.exists(self.fixture.tree))

    def test_a_tree_that_holds_a_mount_is_never_removed(self):
        held = os.path.join(self.fixture.work, "held")
        self.fixture.write(os.path.join(held, "precious"), "kept\n")
        point = os.path.join(self.fixture.tree, "root/.cache/kestrel/windows-deps")
        os.makedirs(point)
        subprocess.run(["mount", "--bind", held, point], check=True)
        try:
            status, err = self.fixture.run("stub", "bash", "-c", "exit 0")
        finally:
            subprocess.run(["umount", point], check=True)
        self.assertEqual(status, 1)
        self.assertIn(f"{self.fixture.tree} still holds mounts ({point} ); unmount them", err[-1])
        self.assertTrue(os.path.exists(os.path.join(held, "precious")))

    def test_what_it_is_told_badly_stops_with_one_line(self):
        cases = [
            # name, arguments, environment, status, what the line says
            ("no release", [], {}, 2, "usage: scripts/distro.sh RELEASE"),
            ("help", ["--help"], {}, 2, "usage: scripts/distro.sh RELEASE"),
            ("not a code name", ["Trixie 13"], {}, 2, "usage: scripts/distro.sh RELEASE"),
            ("no network", ["stub"], {"KESTREL_DEBIAN_MIRROR": "http://127.0.0.1:9/debian"}, 1,
             "cannot reach http://127.0.0.1:9/debian/dists/stub (no network?): let this machine reach Debian's "
             "mirror, or set KESTREL_DEBIAN_MIRROR"),
            ("release the mirror lacks", ["sid"], {}, 1, "cannot reach file://"),
            ("sources that are not there", ["stub"], {"KESTREL_THIRD_PARTY": "/nonexistent/third-party"}, 1,
             "KESTREL_THIRD_PARTY=/nonexistent/third-party is no folder"),
        ]
        for name, args, env, status, line in cases:
            with self.subTest(name):
                got, err = self.fixture.run(*args, **env)
                self.assertEqual(got, status, err)
                self.assertEqual(len(err), 1, err)
                self.assertIn(line, err[0])
                self.assertFalse(os.path.exists(self.fixture.tree))


if __name__ == "__main__":
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    if os.getuid() != 0 or subprocess.run(["unshare", "--mount", "--pid", "--fork", "true"],
                                               stderr=subprocess.DEVNULL).returncode != 0:
        print("distro.py: skipped: needs root and a private mount namespace (not inside a chroot, where the "
              "script refuses to run)")
        sys.exit(SKIP)
    unittest.main(verbosity=2)
