"""The floor comparison (scripts/bench.py's rows: a build and its figures)
as a Markdown table."""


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
