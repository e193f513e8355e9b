#!/usr/bin/env python3
"""Plots of what a recognition decision costs, as hand-written SVG.

  plot_cost.py cost COST.csv OUT.svg       CPU per decision against stations
  plot_cost.py memory MEMORY.csv OUT.svg   resident memory against decisions
  plot_cost.py convert BENCH.json > COST.csv
      the recognition benchmark's --benchmark_format=json output as the
      cost CSV (the least of repeated runs of one benchmark)

Standard library only, so that a clone can redraw the plots as it is.
"""
import csv
import io
import json
import math
import sys
import textwrap

# Decisions in one timed iteration of each benchmark, and the series name
# the cost CSV gives it.
BENCHMARKS = {
    "BM_RecogniseBatch": ("batched 1,000 a transaction", 1000),
    "BM_RecogniseSingle": ("a transaction each", 1),
    "BM_RecogniseNew": ("new station, batched 1,000", 1000),
}
UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e"]

WIDTH, HEIGHT = 640, 420
LEFT, RIGHT, TOP, BOTTOM = 70, 40, 40, 80


def read_rows(path):
    """CSV rows as dicts; lines starting with '#' are comments."""
    with open(path, newline="") as f:
        return list(csv.DictReader(line for line in f if not line.startswith("#")))


def convert(bench_json):
    """Cost CSV text from a benchmark JSON document (a dict)."""
    best = {}
    for b in bench_json.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        parts = b["name"].split("/")
        if parts[0] not in BENCHMARKS or len(parts) < 2:
            continue
        series, per_iteration = BENCHMARKS[parts[0]]
        stations = int(parts[1])
        scale = UNIT_SECONDS[b.get("time_unit", "ns")] * 1e6 / per_iteration
        point = (b["cpu_time"] * scale, b["real_time"] * scale)
        key = (series, stations)
        if key not in best or point[0] < best[key][0]:
            best[key] = point
    text = io.StringIO()
    out = csv.writer(text, lineterminator="\n")
    out.writerow(["series", "stations", "cpu_us", "wall_us"])
    order = [s for s, _ in BENCHMARKS.values()]
    for (series, stations), (cpu, wall) in sorted(best.items(), key=lambda kv: (order.index(kv[0][0]), kv[0][1])):
        out.writerow([series, stations, "%.1f" % cpu, "%.1f" % wall])
    return text.getvalue()


def nice_step(span, ticks=5):
    raw = span / ticks
    power = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 5, 10):
        if m * power >= raw:
            return m * power
    return 10 * power


def svg(title, x_label, y_label, x_ticks, y_ticks, x_of, y_of, series, note):
    """series: list of (name, [(x, y), ...]); x_of/y_of map data to pixels."""
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
           'font-family="sans-serif" font-size="12">' % (WIDTH, HEIGHT),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="22" font-size="14" font-weight="bold">%s</text>' % (LEFT, esc(title))]
    x0, x1, y0, y1 = LEFT, WIDTH - RIGHT, HEIGHT - BOTTOM, TOP
    for value, label in y_ticks:
        y = y_of(value)
        out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#ddd"/>' % (x0, y, x1, y))
        out.append('<text x="%d" y="%.1f" text-anchor="end">%s</text>' % (x0 - 6, y + 4, esc(label)))
    for value, label in x_ticks:
        x = x_of(value)
        out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#ddd"/>' % (x, y0, x, y1))
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>' % (x, y0 + 18, esc(label)))
    out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="black"/>' % (x0, y1, x1 - x0, y0 - y1))
    out.append('<text x="%d" y="%d" text-anchor="middle">%s</text>' % ((x0 + x1) // 2, y0 + 38, esc(x_label)))
    out.append('<text transform="translate(16,%d) rotate(-90)" text-anchor="middle">%s</text>' % ((y0 + y1) // 2, esc(y_label)))
    for i, line in enumerate(textwrap.wrap(note, 105)[:3]):
        out.append('<text x="%d" y="%d" font-size="10" fill="#555">%s</text>' % (16, HEIGHT - 30 + 11 * i, esc(line)))
    for i, (name, points) in enumerate(series):
        colour = COLOURS[i % len(COLOURS)]
        path = " ".join("%.1f,%.1f" % (x_of(x), y_of(y)) for x, y in points)
        out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="2"/>' % (path, colour))
        if len(points) <= 20:
            for x, y in points:
                out.append('<circle cx="%.1f" cy="%.1f" r="3" fill="%s"/>' % (x_of(x), y_of(y), colour))
        ly = y1 + 16 + 16 * i
        out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="2"/>' % (x0 + 10, ly - 4, x0 + 30, ly - 4, colour))
        out.append('<text x="%d" y="%d">%s</text>' % (x0 + 36, ly, esc(name)))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def esc(text):
    return str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def plot_cost(rows, note):
    series = {}
    for r in rows:
        series.setdefault(r["series"], []).append((int(r["stations"]), float(r["cpu_us"])))
    xs = [x for pts in series.values() for x, _ in pts]
    lo, hi = math.log10(min(xs)), math.log10(max(xs))
    if hi == lo:
        lo, hi = lo - 1, hi + 1
    top = max(y for pts in series.values() for _, y in pts)
    step = nice_step(top)
    y_max = step * math.ceil(top * 1.35 / step)  # room above for the legend
    x_of = lambda x: LEFT + (math.log10(x) - lo) / (hi - lo) * (WIDTH - RIGHT - LEFT)
    y_of = lambda y: HEIGHT - BOTTOM - y / y_max * (HEIGHT - BOTTOM - TOP)
    x_ticks = [(10 ** e, "{:,}".format(10 ** e)) for e in range(math.ceil(lo), math.floor(hi) + 1)]
    y_ticks = [(k * step, "%g" % (k * step)) for k in range(int(y_max / step) + 1)]
    return svg("CPU per decision as the store grows", "stations in the store (log scale)",
               "CPU µs per decision", x_ticks, y_ticks, x_of, y_of,
               [(name, sorted(pts)) for name, pts in series.items()], note)


def plot_memory(rows, note):
    points = [(int(r["decisions"]), float(r["vmrss_kb"]) / 1024, float(r["rssanon_kb"]) / 1024) for r in rows]
    x_top = max(p[0] for p in points) or 1
    y_top = max(p[1] for p in points) or 1
    x_step, y_step = nice_step(x_top), nice_step(y_top)
    x_max = x_step * math.ceil(x_top / x_step)
    y_max = y_step * math.ceil(y_top * 1.3 / y_step)
    x_of = lambda x: LEFT + x / x_max * (WIDTH - RIGHT - LEFT)
    y_of = lambda y: HEIGHT - BOTTOM - y / y_max * (HEIGHT - BOTTOM - TOP)
    x_ticks = [(k * x_step, "{:,}".format(int(k * x_step))) for k in range(int(x_max / x_step) + 1)]
    y_ticks = [(k * y_step, "%g" % (k * y_step)) for k in range(int(y_max / y_step) + 1)]
    return svg("Resident memory of vurn recognise while streaming", "decisions written",
               "MB", x_ticks, y_ticks, x_of, y_of,
               [("VmRSS (with the store's mapped pages)", [(x, a) for x, a, _ in points]),
                ("RssAnon (its own memory)", [(x, b) for x, _, b in points])], note)


def comment_note(path):
    """The first comment line of a CSV, shown under the plot."""
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                return line.lstrip("# ").strip()
    return ""


def main(argv):
    if len(argv) == 3 and argv[1] == "convert":
        with open(argv[2]) as f:
            sys.stdout.write(convert(json.load(f)))
        return 0
    if len(argv) == 4 and argv[1] in ("cost", "memory"):
        rows = read_rows(argv[2])
        if not rows:
            print("no rows in " + argv[2], file=sys.stderr)
            return 1
        draw = plot_cost if argv[1] == "cost" else plot_memory
        with open(argv[3], "w") as f:
            f.write(draw(rows, comment_note(argv[2])))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
