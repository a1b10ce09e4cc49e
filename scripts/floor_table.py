"""Prints the floor comparison (key=value lines of kestrel_liverate --floor)
as a table and writes it into a Markdown file (docs/performance.md) between
its two floor-table marks.

Usage: floor_table.py FLOOR_TXT MARKDOWN CORES
"""
import sys

BEGIN = "<!-- floor table: written by scripts/bench.sh -->"
END = "<!-- end of floor table -->"


def read(path):
    rows = []
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if fields:
                rows.append((fields[0], dict(f.split("=", 1) for f in fields[1:])))
    return rows


def table(rows, cores):
    out = ["| build | ticks, % of the timer's | frames/s | CPU % | floor CPU % | ratio [range] "
           "| floor CPU %, programs' driver | ratio [range] | load |",
           "|---|---|---|---|---|---|---|---|---|"]
    for program, f in rows:
        out.append(
            f"| `{program}` | {f['ticks%nominal']} | {f['fps']} | {f['cpu%']} | {f['floor_cpu%']} "
            f"| {f['ratio']} [{f['ratio_min']}–{f['ratio_max']}] | {f['driven_floor_cpu%']} "
            f"| {f['driven_ratio']} [{f['driven_ratio_min']}–{f['driven_ratio_max']}] "
            f"| {f['load']} on {cores} cores |")
    runs = rows[0][1]["runs"] if rows else "?"
    out.append("")
    out.append(f"Medians of {runs} runs of each, program and floor back to back; "
               "load: the one-minute load average during the runs.")
    return "\n".join(out)


def main():
    rows = read(sys.argv[1])
    text = table(rows, sys.argv[3])
    print(text)
    with open(sys.argv[2]) as readme:
        content = readme.read()
    if BEGIN not in content or END not in content:
        sys.exit(f"{sys.argv[2]} has no floor-table marks")
    head, rest = content.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(sys.argv[2], "w") as readme:
        readme.write(head + BEGIN + "\n" + text + "\n" + END + tail)


main()
