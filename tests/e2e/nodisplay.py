"""No usable display: DISPLAY unset, empty, dead, refusing authorization,
or without GLX. Each time the program ends with status 1, having printed
only the help lines, and nothing on stderr. Then a working display whose
OpenGL the program cannot use (it refuses indirect rendering, which the
program is made to ask for): status 1 again, the help lines, and one line
on stderr saying why, with no dialog waiting for an OK."""
import os
import secrets
import subprocess


def _xauth(path, *arguments, stdin=None):
    subprocess.run(["xauth", "-q", "-f", path, *arguments], input=stdin, text=True, check=True, timeout=30)


def nodisplay(run):
    desktop = run.desktop
    with run.step("DISPLAY unset"):
        run.start_program(unset=["DISPLAY"])
        run.check_exit(1)
    with run.step("DISPLAY empty"):
        run.start_program({"DISPLAY": ""})
        run.check_exit(1)
    with run.step("DISPLAY names a display with no server"):
        dead = 30000 + int.from_bytes(secrets.token_bytes(2), "big") % 1000
        while os.path.exists(f"/tmp/.X11-unix/X{dead}") or os.path.exists(f"/tmp/.X{dead}-lock"):
            dead += 1
        run.start_program({"DISPLAY": f":{dead}"})
        run.check_exit(1)
    with run.step("the display refuses the program's authorization"):
        # The server takes every cookie in its file whatever the display;
        # the test's own cookie is a wildcard (family ffff, no display
        # number), so the server can be reached before its number is known.
        cookie = secrets.token_hex(16)
        server_auth, granted, refused = (desktop.path(name) for name in ("server.auth", "granted.auth", "refused.auth"))
        for path in (server_auth, granted, refused):
            open(path, "w").close()
        _xauth(server_auth, "add", ":0", ".", cookie)
        _xauth(granted, "nmerge", "-",
               stdin=f"ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 {cookie}\n")
        display = desktop.start_xvfb("-auth", server_auth, env=dict(desktop.env, XAUTHORITY=granted))
        let_in = subprocess.run(["xdpyinfo"], env=dict(desktop.env, XAUTHORITY=refused),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30).returncode == 0
        run.expect(not let_in, f"the server on {display} lets no client in without its cookie",
                   "xdpyinfo with no cookie got in")
        run.start_program({"XAUTHORITY": refused})
        run.check_exit(1)
    with run.step("a display without GLX"):
        desktop.start_xvfb("-extension", "GLX")
        run.start_program()
        run.check_exit(1)
    with run.step("a display that refuses the program's OpenGL"):
        # Xvfb, as Xorg, refuses indirect GLX unless started with +iglx.
        desktop.start_xvfb()
        run.start_program({"LIBGL_ALWAYS_INDIRECT": "1"})
        run.check_exit(1, ("one line on stderr, naming OpenGL (and no dialog waiting for an OK)",
                           lambda err: err.count(b"\n") == 1 and err.endswith(b"\n") and b"OpenGL" in err))
        run.note(f"stderr: {open(run.stderr_path, 'rb').read()!r}")
