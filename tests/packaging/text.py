#!/usr/bin/env python3
"""What an unpacked package says about its programs, against the build tables.

Each row's summary, as the build read it from the tables, must reach the
program's menu entry (its Comment ends with it), its manual page (the NAME
line ends with it) and the package description (a line " program: ..."
ending with it). Each manual page's .TH must name the program and the
section of the folder it is installed in.

A family is the rows of one table. What each of those three texts says
before the summary is the family's description: one for all the texts of
all its programs, and another for each family. Likewise the icon their menu
entries name: one a family, another for each, and the icons installed are
the families' icons and no others.

Usage: text.py ROOT CONTROL_DESCRIPTION_FILE PROGRAMS_TSV
       (PROGRAMS_TSV: the build tree's programs.tsv)
Prints one FAIL line a fault to stderr; exits 1 when there is any.
"""

import gzip
import shlex
import sys
from pathlib import Path

def family_tables(programs_table):
    """{family: {program: summary}}, from the build tree's programs.tsv: the
    tables as CMake read them for the build (program, family, summary)."""
    families = {}
    for line in Path(programs_table).read_text().splitlines():
        program, family, summary = line.split("\t")
        families.setdefault(family, {})[program] = summary
    return families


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


def package_line(description, program):
    """The package description's line for program, or None."""
    return next((line for line in description if line.startswith(f" {program}: ")), None)


def program_texts(root, description, program):
    """{where: text} for what the package says of program: its menu entry's
    Comment, its manual page's NAME line after the name, its line in the
    package description after the name (None where missing)."""
    comment = desktop_key(root / f"usr/share/applications/{program}.desktop", "Comment")
    name_line = man_name_line(root, program)
    package = package_line(description, program)
    lead = f"{program} \\- "
    return {
        f"{program}.desktop Comment": comment,
        f"{program}.1 NAME line": name_line[len(lead):] if name_line and name_line.startswith(lead) else None,
        f"package description's line for {program}": package[len(f" {program}: "):] if package else None,
    }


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
        line = package_line(description, program)
        if line is None or not line.endswith(tail):
            found.append(f"package description's line for {program}, '{line}', does not end with the row's "
                         f"summary '{summary}'")
    return found


def family_faults(root, description, families):
    """Each family's programs say one description and name one icon, each
    family its own; the icons installed are the families'."""
    found = []
    said = {}  # description: the families that say it
    named = {}  # icon: the families whose menu entries name it
    for family, rows in families.items():
        descriptions = {}  # description: where it is said
        for program, summary in rows.items():
            for where, text in program_texts(root, description, program).items():
                if text is not None and text.endswith(f": {summary}"):
                    descriptions.setdefault(text[:-len(f": {summary}")], []).append(where)
        icons = {}
        for program in rows:
            icon = desktop_key(root / f"usr/share/applications/{program}.desktop", "Icon")
            icons.setdefault(icon, []).append(program)
        if len(descriptions) != 1 or "" in descriptions:
            found.append(f"the programs of {family} say {len(descriptions)} descriptions where one was expected: "
                         + "; ".join(f"'{text}' in {', '.join(where)}" for text, where in descriptions.items()))
        if len(icons) != 1 or None in icons or "" in icons:
            found.append(f"the menu entries of {family} name {len(icons)} icons where one was expected: "
                         + "; ".join(f"'{icon}' in {', '.join(programs)}" for icon, programs in icons.items()))
        for text in descriptions:
            said.setdefault(text, []).append(family)
        for icon in icons:
            named.setdefault(icon, []).append(family)
    for text, owners in said.items():
        if len(owners) > 1:
            found.append(f"the families {', '.join(owners)} share the description '{text}'")
    for icon, owners in named.items():
        if len(owners) > 1:
            found.append(f"the families {', '.join(owners)} share the icon '{icon}'")
    installed = {png.stem for png in (root / "usr/share/icons/hicolor").glob("*/apps/*.png")}
    if installed != set(named):
        found.append(f"icons installed: {sorted(installed)}; the families' menu entries name "
                     f"{sorted(str(icon) for icon in named)}")
    return found


def main():
    root = Path(sys.argv[1])
    # The field's lines as the package's reader shows them: a continuation
    # line's first space is the field's syntax, not the text.
    description = [line[1:] if line.startswith(" ") else line
                   for line in Path(sys.argv[2]).read_text().splitlines()]
    families = family_tables(sys.argv[3])
    rows = {program: summary for table in families.values() for program, summary in table.items()}
    found = (man_page_faults(root) + summary_faults(root, description, rows)
             + family_faults(root, description, families))
    for fault in found:
        print(f"FAIL: {fault}", file=sys.stderr)
    print(f"package text: {len(rows)} rows' summaries and {len(families)} families' descriptions and icons "
          f"checked, "
          f"{len(list((root / 'usr/share/man').glob('man*/*')))} manual pages' headings")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
