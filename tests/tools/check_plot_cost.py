#!/usr/bin/env python3
"""The cost plot's converter on a hand-written benchmark output, and both
plots drawn from small CSVs as well-formed SVG with a line per series."""
import csv
import importlib.util
import io
import os
import sys
import tempfile
import xml.etree.ElementTree as ET

module_source = importlib.util.spec_from_file_location("plot_cost", os.path.join(sys.argv[1], "plot_cost.py"))
plot_cost = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(plot_cost)

failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


# Batch and New time 1,000 decisions an iteration in ms, Single one in µs:
# 45 ms a batch is 45 µs a decision. Repeats keep the least CPU; aggregates,
# failed runs and other benchmarks are left out.
bench = {"benchmarks": [
    {"name": "BM_RecogniseBatch/10000/process_time", "run_type": "iteration", "cpu_time": 45.0, "real_time": 49.0, "time_unit": "ms"},
    {"name": "BM_RecogniseBatch/10000/process_time", "run_type": "iteration", "cpu_time": 50.0, "real_time": 40.0, "time_unit": "ms"},
    {"name": "BM_RecogniseBatch/10000/process_time_mean", "run_type": "aggregate", "cpu_time": 47.5, "real_time": 44.5, "time_unit": "ms"},
    {"name": "BM_RecogniseBatch/1000000/process_time", "run_type": "iteration", "cpu_time": 129.0, "real_time": 221.0, "time_unit": "ms"},
    {"name": "BM_RecogniseSingle/100000/process_time", "run_type": "iteration", "cpu_time": 212.0, "real_time": 323.0, "time_unit": "us"},
    {"name": "BM_RecogniseSingle/1000000/process_time", "run_type": "iteration", "error_occurred": True, "cpu_time": 1.0, "real_time": 1.0, "time_unit": "us"},
    {"name": "BM_RecogniseNew/10000/process_time", "run_type": "iteration", "cpu_time": 240000.0, "real_time": 377000.0, "time_unit": "us"},
    {"name": "BM_Other/10000", "run_type": "iteration", "cpu_time": 1.0, "real_time": 1.0, "time_unit": "ms"},
]}
rows = list(csv.reader(io.StringIO(plot_cost.convert(bench))))
check("converted rows", rows, [
    ["series", "stations", "cpu_us", "wall_us"],
    ["batched 1,000 a transaction", "10000", "45.0", "49.0"],
    ["batched 1,000 a transaction", "1000000", "129.0", "221.0"],
    ["a transaction each", "100000", "212.0", "323.0"],
    ["new station, batched 1,000", "10000", "240.0", "377.0"],
])

with tempfile.TemporaryDirectory() as folder:
    cost = os.path.join(folder, "cost.csv")
    with open(cost, "w") as f:
        f.write("# a note\n" + plot_cost.convert(bench))
    memory = os.path.join(folder, "memory.csv")
    with open(memory, "w") as f:
        f.write("# a note\nseconds,decisions,vmrss_kb,rssanon_kb,rssfile_kb\n0,0,300,40,260\n0.5,4000,28000,16000,12000\n")
    for kind, path, lines in (("cost", cost, 3), ("memory", memory, 2)):
        out = os.path.join(folder, kind + ".svg")
        check(kind + " exit", plot_cost.main(["plot_cost.py", kind, path, out]), 0)
        root = ET.parse(out).getroot()
        check(kind + " lines", len(root.findall("{http://www.w3.org/2000/svg}polyline")), lines)
        check(kind + " note", any(t.text == "a note" for t in root.iter("{http://www.w3.org/2000/svg}text")), True)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
