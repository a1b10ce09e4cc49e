"""The build tables' one reading: cmake/BuildTables.cmake reads a table's
rows, and the entry files' check (shell/BuildTable.h) compiles only where
the compiler reads every row as CMake did. Each case is a small table read
by the real function, then compiled with what it read, handed over as the
top-level CMakeLists.txt hands it to the programs.

Usage: build_tables.py CMAKE CXX SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

CMAKE = CXX = SOURCE = None

PROJECT = """cmake_minimum_required(VERSION 3.20)
project(tables NONE)
include({source}/cmake/BuildTables.cmake)
kestrel_read_builds(${{CMAKE_SOURCE_DIR}}/Builds.h family programs)
set(lines "")
foreach(program IN LISTS programs)
  string(APPEND lines "${{program}}\\t${{KESTREL_SUMMARY_${{program}}}}\\n")
endforeach()
file(WRITE ${{CMAKE_BINARY_DIR}}/rows.tsv "${{lines}}")
"""

TABLE = """#pragma once
// a comment may quote the syntax: .program = "commented"
struct Row {{
    const char *program;
    const char *summary;
}};
#define NAME "kestrel_macro"
inline constexpr Row kBuilds[] = {{
{rows}
}};
"""

ENTRY = """#include "Builds.h"
#include "shell/BuildTable.h"
constexpr const char *kBuiltPrograms[] = {{{programs}}};
constexpr const char *kBuiltSummaries[] = {{{summaries}}};
static_assert(everyRowBuilt<kBuilds, kBuiltPrograms, kBuiltSummaries>());
static_assert(buildRow(kBuilds, "kestrel_one").summary[0] == 'o');
"""

# rows, what CMake reads ({program: summary}, or the words its error says),
# and the compiler's error: its words and the row it names (None: it
# compiles).
CASES = {
    "plain rows": (
        ['{.program = "kestrel_one", .summary = "one row"},',
         '{.program = "kestrel_two",\n .summary = "two, with a comma"},'],
        {"kestrel_one": "one row", "kestrel_two": "two, with a comma"}, None),
    "a summary in two literals": (
        ['{.program = "kestrel_one", .summary = "one " "row"},'],
        {"kestrel_one": "one "}, ("CMake read another .summary for this row", "kestrel_one")),
    "a row of macros": (
        ['{.program = "kestrel_one", .summary = "one"},', '{.program = NAME, .summary = NAME},'],
        {"kestrel_one": "one"}, ("CMake found no program for this row", "kestrel_macro")),
    "a program named by a macro": (
        ['{.program = "kestrel_one", .summary = "one"},', '{.program = NAME, .summary = "macro"},'],
        "follows no .program", None),
    "an escape in a summary": (
        ['{.program = "kestrel_one", .summary = "one \\"row\\""},'], "without a backslash", None),
    "a row without a summary": (
        ['{.program = "kestrel_one"},'], "has no .summary", None),
    "two rows of one program": (
        ['{.program = "kestrel_one", .summary = "a"},', '{.program = "kestrel_one", .summary = "b"},'],
        "has two rows", None),
}


def clang():
    return "clang" in subprocess.run([CXX, "--version"], capture_output=True, text=True).stdout


class BuildTables(unittest.TestCase):
    def read(self, work, rows):
        with open(os.path.join(work, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT.format(source=SOURCE))
        with open(os.path.join(work, "Builds.h"), "w") as f:
            f.write(TABLE.format(rows="\n".join(rows)))
        done = subprocess.run([CMAKE, "-S", work, "-B", os.path.join(work, "build")],
                              capture_output=True, text=True)
        if done.returncode != 0:
            return None, done.stdout + done.stderr
        with open(os.path.join(work, "build", "rows.tsv")) as f:
            return dict(line.split("\t") for line in f.read().splitlines()), ""

    def compile(self, work, read):
        entry = os.path.join(work, "entry.cpp")
        quoted = lambda values: ",".join(f'"{value}"' for value in values)
        with open(entry, "w") as f:
            f.write(ENTRY.format(programs=quoted(read), summaries=quoted(read.values())))
        return subprocess.run([CXX, "-std=c++20", "-fsyntax-only", "-I", work, "-I", SOURCE, entry],
                              capture_output=True, text=True)

    def test_cases(self):
        for name, (rows, expected, compile_error) in CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as work:
                read, output = self.read(work, rows)
                if isinstance(expected, str):
                    self.assertIsNone(read, f"CMake read {read}")
                    self.assertIn(expected, output)
                    continue
                self.assertEqual(read, expected, output)
                done = self.compile(work, read)
                if compile_error is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                else:
                    words, row = compile_error
                    self.assertNotEqual(done.returncode, 0, "compiled")
                    self.assertIn(words, done.stderr)
                    if not clang():  # Clang 14 spells the row's name as character codes
                        self.assertIn(row, done.stderr)


if __name__ == "__main__":
    CMAKE, CXX, SOURCE = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1], verbosity=2)
