"""Which code sees the window system, and what the product's build reaches:
no C or C++ file outside window/ includes a Qt, SoQt, SoWin, X11 (Xlib or
xcb), GLX or Win32 header, and no CMake file outside tests/ adds a folder of
tests/ (the top-level CMakeLists.txt adds tests/ itself, or tests/wine
for the Windows build, when the tests are asked for). Exempt from the
includes: tests/, whose window-layer tests, display tests and Wine helpers
see the window system on purpose, and emulation/, a test tool preloaded
into the programs under test, never installed. Each offence is printed as
file:line and what it includes or adds.

The files are the ones git lists (tracked, and new ones it does not
ignore), or without git every file of the tree but build trees and hidden
folders.

Usage: layout.py SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = None

SOURCES = (".h", ".hh", ".hpp", ".inl", ".c", ".cc", ".cpp", ".cxx", ".m", ".mm")
# Folders whose files may include the window system's headers.
INCLUDE_EXEMPT = ("window/", "tests/", "emulation/")
# The Win32 headers the Windows backend uses, and the ones windows.h is made
# of; matched whatever their case (Windows' file system ignores it).
WIN32_HEADERS = {"windows.h", "windef.h", "winbase.h", "wingdi.h", "winuser.h", "mmsystem.h", "timeapi.h",
                 "shellapi.h", "shellscalingapi.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The test tree itself, as the top-level CMakeLists.txt adds it.
TEST_TREES = {("CMakeLists.txt", "tests"), ("CMakeLists.txt", "tests/wine")}
CMAKE_CALL = re.compile(r"\b(add_subdirectory|include)\s*\(\s*(\"[^\"]*\"|[^\s)]+)", re.IGNORECASE)


def window_system_header(bracket, name):
    """Whether an #include of name (between < > or " ") is the window
    system's."""
    if name.startswith(("Inventor/Qt/", "Inventor/Win/", "X11/", "xcb/", "GL/glx")):
        return True
    if name.lower() in WIN32_HEADERS:
        return True
    # Qt's own headers are named <QWidget>, <QtGlobal>, <QtCore/qglobal.h>.
    return bracket == "<" and re.match(r"Q[A-Za-z]", name) is not None


def files(root):
    """Every file of the tree, relative to root, with / between folders."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                capture_output=True, check=True).stdout.decode().split("\0")
        return sorted(path for path in listed if path and os.path.isfile(os.path.join(root, path)))
    except (OSError, subprocess.CalledProcessError):
        pass
    found = []
    for folder, subfolders, names in os.walk(root):
        here = os.path.relpath(folder, root)
        subfolders[:] = [name for name in subfolders if not name.startswith(".") and name != "__pycache__"
                         and not (here == "." and (name.startswith("build") or name == "out"))]
        found += [os.path.normpath(os.path.join(here, name)).replace(os.sep, "/") for name in names]
    return sorted(found)


def include_offences(root, paths):
    offences = []
    for path in paths:
        if not path.endswith(SOURCES) or path.startswith(INCLUDE_EXEMPT):
            continue
        with open(os.path.join(root, path), errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if match and window_system_header(*match.groups()):
                    offences.append(f"{path}:{number}: includes {match.group(2)}")
    return offences


def cmake_offences(root, paths):
    offences = []
    for path in paths:
        if path.startswith("tests/") or not (os.path.basename(path) == "CMakeLists.txt" or path.endswith(".cmake")):
            continue
        folder = os.path.dirname(path)
        with open(os.path.join(root, path), errors="replace") as source:
            text = source.read()
        # Comments out, lines kept: a comment may name a tests/ folder.
        text = re.sub(r"#[^\n]*", "", text)
        for match in CMAKE_CALL.finditer(text):
            command, argument = match.group(1).lower(), match.group(2).strip('"')
            if command == "include" and "/" not in argument and "$" not in argument:
                continue  # a module: include(GNUInstallDirs)
            resolved = argument
            for variable in ("PROJECT_SOURCE_DIR", "CMAKE_SOURCE_DIR", "kestrel_SOURCE_DIR"):
                resolved = resolved.replace("${" + variable + "}", "")
            for variable in ("CMAKE_CURRENT_SOURCE_DIR", "CMAKE_CURRENT_LIST_DIR"):
                resolved = resolved.replace("${" + variable + "}", "/" + folder)
            if "$" in resolved:
                reaches = "tests" in resolved  # cannot tell where it points: a tests/ name is enough
            else:
                # Relative paths from a CMakeLists.txt's folder; the project's
                # .cmake files are included from the top.
                base = folder if os.path.basename(path) == "CMakeLists.txt" else ""
                whole = resolved.lstrip("/") if resolved.startswith("/") else os.path.join(base, resolved)
                whole = os.path.normpath(whole).replace(os.sep, "/")
                reaches = whole == "tests" or whole.startswith("tests/")
                if command == "add_subdirectory" and (path, whole) in TEST_TREES:
                    continue
            if reaches:
                number = text.count("\n", 0, match.start()) + 1
                offences.append(f"{path}:{number}: {command}({argument})")
    return offences


def tree(files_and_texts):
    """A scratch tree of the given files; its path (cleaned up by the caller's
    TemporaryDirectory)."""
    work = tempfile.TemporaryDirectory()
    for name, text in files_and_texts.items():
        path = os.path.join(work.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)
    return work


class Layout(unittest.TestCase):
    def test_only_the_window_layer_includes_the_window_system(self):
        offences = include_offences(ROOT, files(ROOT))
        for offence in offences:
            print(offence)
        self.assertEqual(offences, [], "window-system headers outside window/")

    def test_the_products_build_adds_no_folder_of_the_tests(self):
        offences = cmake_offences(ROOT, files(ROOT))
        for offence in offences:
            print(offence)
        self.assertEqual(offences, [], "the product's CMake reaches into tests/")

    def test_each_form_of_include_is_told_apart(self):
        # line, whether it includes the window system's
        cases = [
            ("#include <QWidget>", True),
            ("#include <QtGlobal>", True),
            ("#include <QtCore/qglobal.h>", True),
            ("  #  include <Inventor/Qt/SoQt.h>", True),
            ('#include "Inventor/Qt/viewers/SoQtExaminerViewer.h"', True),
            ("#include <Inventor/Win/SoWin.h>", True),
            ("#include <X11/Xlib.h>", True),
            ("#include <xcb/xcb.h>", True),
            ("#include <GL/glx.h>", True),
            ("#include <GL/glxext.h>", True),
            ("#include <windows.h>", True),
            ("#include <Windows.h>", True),
            ("#include <mmsystem.h>", True),
            ("#include <shellapi.h>", True),
            ("#include <queue>", False),
            ("#include <Inventor/SoDB.h>", False),
            ("#include <Inventor/nodes/SoSeparator.h>", False),
            ("#include <GL/gl.h>", False),
            ('#include "window/WindowSystem.h"', False),
            ("// #include <QWidget>", False),
        ]
        for line, expected in cases:
            with self.subTest(line):
                with tree({"shell/File.cpp": line + "\n"}) as work:
                    found = include_offences(work, ["shell/File.cpp"])
                self.assertEqual(found != [], expected, found)
        # Where the same line may stand.
        for path, expected in [("shell/Shell.h", True), ("bench/DrawingFloor.h", True), ("window/qt/X.cpp", False),
                               ("window/X.h", False), ("tests/window/X.cpp", False), ("emulation/X.cpp", False),
                               ("windows/X.cpp", True), ("docs/X.md", False)]:
            with self.subTest(path):
                with tree({path: "#include <QWidget>\n"}) as work:
                    found = include_offences(work, [path])
                self.assertEqual(found, [f"{path}:1: includes QWidget"] if expected else [])

    def test_each_way_into_the_tests_is_told_apart(self):
        # A case a line: "+" where the text reaches into tests/, "-" where it
        # does not; the CMake file; its text (\n a line break).
        table = r"""
+ bench/CMakeLists.txt     add_subdirectory(${PROJECT_SOURCE_DIR}/tests/display ${PROJECT_BINARY_DIR}/tests/display)
+ bench/CMakeLists.txt     ADD_SUBDIRECTORY( "${CMAKE_SOURCE_DIR}/tests/display" )
+ bench/CMakeLists.txt     add_subdirectory(../tests/display display)
+ bench/CMakeLists.txt     add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/../tests/e2e)
+ bench/CMakeLists.txt     add_subdirectory(${kestrel_tests}/display)
+ bench/CMakeLists.txt     include(${PROJECT_SOURCE_DIR}/tests/display/Refresh.cmake)
+ CMakeLists.txt           add_subdirectory(tests/display)
+ packaging/Install.cmake  add_subdirectory(tests/packaging)
- CMakeLists.txt           add_subdirectory(tests)
- CMakeLists.txt             add_subdirectory(tests/wine)
- CMakeLists.txt           add_subdirectory(emulation)
- window/CMakeLists.txt    add_subdirectory(qt)
+ window/CMakeLists.txt    add_subdirectory(../tests/window)
- window/CMakeLists.txt    add_subdirectory(tests)
- CMakeLists.txt           include(packaging/Install.cmake)\ninclude(GNUInstallDirs)
- bench/CMakeLists.txt     # once added tests/display: add_subdirectory(../tests/display)
- tests/CMakeLists.txt     add_subdirectory(display)
"""
        cases = []
        for line in table.strip("\n").splitlines():
            sign, path, text = line[0], line[2:27].strip(), line[27:].replace("\\n", "\n")
            cases.append((path, text, sign == "+"))
        for path, text, expected in cases:
            with self.subTest(f"{path}: {text}"):
                with tree({path: "project(x)\n" + text + "\n"}) as work:
                    found = cmake_offences(work, [path])
                self.assertEqual(len(found), 1 if expected else 0, found)
                if expected:
                    self.assertTrue(found[0].startswith(f"{path}:2: "), found)

    def test_the_files_are_found_with_git_and_without(self):
        # A build tree and a hidden folder beside the sources: never read.
        layout = {"shell/A.h": "", "bench/CMakeLists.txt": "", "build/mine/B.h": "", "build-x/C.h": "",
                  ".cache/D.h": "", ".gitignore": "/build*/\n"}
        with tree(layout) as work:
            walked = files(work)
            # A tree without git (the arm64 tree under qemu) walks only.
            listed = walked
            if shutil.which("git"):
                subprocess.run(["git", "-C", work, "init", "-q"], check=True)
                listed = files(work)
        for found in (walked, listed):
            self.assertIn("shell/A.h", found)
            self.assertIn("bench/CMakeLists.txt", found)
            for skipped in ("build/mine/B.h", "build-x/C.h"):
                self.assertNotIn(skipped, found)
        self.assertNotIn(".cache/D.h", walked)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
