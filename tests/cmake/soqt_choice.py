"""Which SoQt cmake/SoQt.cmake takes, against stand-in SoQt packages for
Qt 5 and Qt 6 (their exported targets name the Qt they link, as Debian's
do) and nothing of the system's: KESTREL_QT=5 or 6 takes that Qt's where
both are there, empty takes Qt 5's where there is one, else Qt 6's; a build
tree configured again with the other KESTREL_QT moves to it; a KESTREL_QT
with no SoQt for it, or not 5 or 6, stops the configuration with a message
that says so. The stand-in for Qt 5 names Qt 6's modules in its
configuration as SoQt 1.6.3's does, whichever Qt it was built for.

Usage: soqt_choice.py CMAKE SOQT_CMAKE   (cmake/SoQt.cmake)
"""
import os
import subprocess
import sys
import tempfile
import unittest

CMAKE = SOQT_CMAKE = None

CONFIG = """# as SoQt 1.6.3's: both Qts' modules named, one of them used
if(SoQt_HAVE_QT6)
  find_dependency(Qt6Core)
elseif(SoQt_HAVE_QT5)
  find_dependency(Qt5Core)
endif()
include("${{CMAKE_CURRENT_LIST_DIR}}/soqt-export.cmake")
set(SoQt_VERSION 9.{qt})
"""
EXPORT = """if(NOT TARGET SoQt::SoQt)
  add_library(SoQt::SoQt INTERFACE IMPORTED)
  set_target_properties(SoQt::SoQt PROPERTIES
    INTERFACE_LINK_LIBRARIES "Coin::Coin;Qt{qt}::Core;Qt{qt}::Gui;Qt{qt}::Widgets")
endif()
"""


class SoQtChoice(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.prefixes = {}
        for qt in (5, 6):
            folder = os.path.join(self.work.name, f"qt{qt}", "lib", "cmake", f"SoQt-9.{qt}")
            os.makedirs(folder)
            with open(os.path.join(folder, "soqt-config.cmake"), "w") as out:
                out.write(CONFIG.format(qt=qt))
            with open(os.path.join(folder, "soqt-export.cmake"), "w") as out:
                out.write(EXPORT.format(qt=qt))
            self.prefixes[qt] = os.path.join(self.work.name, f"qt{qt}")
        self.source = os.path.join(self.work.name, "source")
        os.mkdir(self.source)
        with open(os.path.join(self.source, "CMakeLists.txt"), "w") as out:
            out.write("cmake_minimum_required(VERSION 3.25)\nproject(choice NONE)\n"
                      f'include("{SOQT_CMAKE}")\n'
                      'message(STATUS "chosen: Qt ${KESTREL_QT_VERSION} ${SoQt_VERSION}")\n')

    def configure(self, build, kestrel_qt, installed):
        """Configures build with KESTREL_QT and the stand-ins for the Qts
        installed; the status and what CMake said."""
        prefix_path = ";".join(self.prefixes[qt] for qt in installed)
        done = subprocess.run([CMAKE, "-S", self.source, "-B", os.path.join(self.work.name, build),
                               f"-DKESTREL_QT={kestrel_qt}", f"-DCMAKE_PREFIX_PATH={prefix_path}",
                               "-DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF"],
                              capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout + done.stderr

    def test_the_soqt_taken(self):
        # KESTREL_QT, the Qts with a SoQt, the Qt whose SoQt is taken.
        cases = [
            ("6", (5, 6), 6),
            ("5", (5, 6), 5),
            ("", (5, 6), 5),
            ("", (6, 5), 5),
            ("", (6,), 6),
            ("", (5,), 5),
            ("6", (6,), 6),
        ]
        for number, (kestrel_qt, installed, taken) in enumerate(cases):
            with self.subTest(KESTREL_QT=kestrel_qt, installed=installed):
                status, said = self.configure(f"build{number}", kestrel_qt, installed)
                self.assertEqual(status, 0, said)
                self.assertIn(f"chosen: Qt {taken} 9.{taken}", said)

    def test_a_tree_configured_again_moves_to_the_qt_asked_for(self):
        # KESTREL_QT at each configuration of one tree, the Qt taken then.
        steps = [("6", 6), ("5", 5), ("", 5), ("6", 6), ("", 6)]
        for kestrel_qt, taken in steps:
            with self.subTest(KESTREL_QT=kestrel_qt):
                status, said = self.configure("again", kestrel_qt, (5, 6))
                self.assertEqual(status, 0, said)
                self.assertIn(f"chosen: Qt {taken} 9.{taken}", said)

    def test_a_qt_without_its_soqt_stops_the_configuration(self):
        # KESTREL_QT, the Qts with a SoQt, words the message must hold.
        cases = [
            ("5", (6,), "install SoQt for Qt 5"),
            ("6", (5,), "install SoQt for Qt 6"),
            ("7", (5, 6), "KESTREL_QT is '7': 5, 6, or empty"),
        ]
        for number, (kestrel_qt, installed, words) in enumerate(cases):
            with self.subTest(KESTREL_QT=kestrel_qt, installed=installed):
                status, said = self.configure(f"refused{number}", kestrel_qt, installed)
                self.assertNotEqual(status, 0, said)
                self.assertIn(words, " ".join(said.split()))


if __name__ == "__main__":
    CMAKE, SOQT_CMAKE = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
