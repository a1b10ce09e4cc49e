#!/usr/bin/env python3
"""What an unpacked package says about its programs, against the build tables.

Each row's summary, read here from the tables themselves, must reach the
program's menu entry (its Comment ends with it), its manual page (the NAME
line ends with it) and the package description (a line " program: summary").
Each manual page's .TH must name the program and the section of the folder
it is installed in.

Usage: text.py ROOT CONTROL_DESCRIPTION_FILE TABLE_HEADER...
Prints one FAIL line a fault to stderr; exits 1 when there is any.
"""

import gzip
import re
import shlex
import sys
from pathlib import Path

FIELD = re.compile(r'\.(program|summary)\s*=\s*"((?:[^"\\]|\\.)*)"')


def summaries(headers):
    """{program: summary}, the rows of the tables in the C++ headers."""
    rows = {}
    for header in headers:
        text = re.sub(r"//[^\n]*", "", Path(header).read_text())
        program = None
        for field, value in FIELD.findall(text):
            if field == "program":
                program = value
            elif program is not None:
                rows[program] = value
                program = None
    return rows


def desktop_key(path, key):
    for line in path.read_text().splitlines():
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    return None


def man_page_faults(root):
    """.TH against the folder and the name of each page in usr/share/man."""
    found = []
    for page in sorted((root / "usr/share/man").glob("man*/*")):
        folder_section = page.parent.name[len("man"):]
        name = page.name[:-3] if page.name.endswith(".gz") else page.name
        stem, _, file_section = name.rpartition(".")
        text = (gzip.decompress(page.read_bytes()) if page.name.endswith(".gz") else page.read_bytes()).decode()
        heading = next((line for line in text.splitlines() if line.startswith(".TH ")), None)
        where = page.relative_to(root)
        if heading is None:
            found.append(f"{where}: no .TH line")
            continue
        words = shlex.split(heading)[1:]
        th_name, th_section = (words + ["", ""])[:2]
        if th_section != file_section or not file_section.startswith(folder_section):
            found.append(f"{where}: .TH names section '{th_section}', installed in man{folder_section} "
                         f"as section '{file_section}'")
        if th_name.lower() != stem.lower():
            found.append(f"{where}: .TH names '{th_name}', the page is {stem}")
    return found


def man_name_line(root, program):
    page = root / f"usr/share/man/man1/{program}.1.gz"
    if not page.exists():
        return None
    lines = gzip.decompress(page.read_bytes()).decode().splitlines()
    after = lines.index(".SH NAME") + 1 if ".SH NAME" in lines else len(lines)
    return lines[after] if after < len(lines) else None


def summary_faults(root, description, rows):
    found = []
    if not rows:
        found.append("no rows found in the build tables")
    for program, summary in rows.items():
        tail = f": {summary}"
        comment = desktop_key(root / f"usr/share/applications/{program}.desktop", "Comment")
        if comment is None or not comment.endswith(tail) or not summary:
            found.append(f"{program}.desktop: Comment '{comment}' does not end with the row's summary '{summary}'")
        name_line = man_name_line(root, program)
        if name_line is None or not name_line.endswith(tail) or not name_line.startswith(f"{program} \\- "):
            found.append(f"{program}.1: NAME line '{name_line}' does not end with the row's summary '{summary}'")
        if f" {program}: {summary}" not in description:
            found.append(f"package description has no line ' {program}: {summary}'")
    return found


def main():
    root = Path(sys.argv[1])
    # The field's lines as the package's reader shows them: a continuation
    # line's first space is the field's syntax, not the text.
    description = [line[1:] if line.startswith(" ") else line
                   for line in Path(sys.argv[2]).read_text().splitlines()]
    rows = summaries(sys.argv[3:])
    found = man_page_faults(root) + summary_faults(root, description, rows)
    for fault in found:
        print(f"FAIL: {fault}", file=sys.stderr)
    print(f"package text: {len(rows)} rows' summaries checked, "
          f"{len(list((root / 'usr/share/man').glob('man*/*')))} manual pages' headings")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
