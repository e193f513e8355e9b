#!/usr/bin/env python3
"""vurn_bench honours Google Benchmark's output options: --benchmark_format
json and csv give the library's own formats on standard output, counters
included and nothing else mixed in; --benchmark_out writes the file in
--benchmark_out_format while the console keeps its counters one a line and
the ratio to the floor.

usage: check_bench_output.py VURN_BENCH
"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile

# One report and one long request beside its floor, briefly.
RUN = ["--benchmark_filter=BM_IdentificaEstacao$|BM_PegaSolicitacao(Floor)?/65536$", "--benchmark_min_time=0.01"]
NAMES = {"BM_IdentificaEstacao", "BM_PegaSolicitacao/65536", "BM_PegaSolicitacaoFloor/65536"}
RATIO = "PegaSolicitacao with a first text of 65536 bytes:"


def run(bench, *options):
    done = subprocess.run([bench] + RUN + list(options), capture_output=True, text=True, timeout=240)
    if done.returncode != 0:
        raise SystemExit("vurn_bench %s failed: %s" % (" ".join(options), done.stderr[-500:]))
    return done.stdout


def json_failures(what, text):
    try:
        runs = {b["name"]: b for b in json.loads(text)["benchmarks"]}
    except (ValueError, KeyError) as e:
        return ["%s: not the library's JSON (%s): %r" % (what, e, text[:200])]
    failures = []
    if set(runs) != NAMES:
        failures.append("%s: benchmarks %s" % (what, sorted(runs)))
    report = runs.get("BM_IdentificaEstacao", {})
    # A report makes system calls and key schedules; every report opens keys.
    for counter in ("sys_calls", "key_schedules", "sys.RegOpenKeyExA"):
        if not report.get(counter, 0) > 0:
            failures.append("%s: counter %s is %r" % (what, counter, report.get(counter)))
    return failures


def main():
    bench = sys.argv[1]
    failures = json_failures("--benchmark_format=json", run(bench, "--benchmark_format=json"))

    rows = list(csv.reader(io.StringIO(run(bench, "--benchmark_format=csv"))))
    header = rows[0] if rows else []
    if header[:2] != ["name", "iterations"] or "sys_calls" not in header:
        failures.append("--benchmark_format=csv: header %s" % header[:12])
    elif {r[0] for r in rows[1:]} != NAMES:
        failures.append("--benchmark_format=csv: rows %s" % sorted(r[0] for r in rows[1:]))

    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.json")
        console = run(bench, "--benchmark_out=" + out, "--benchmark_out_format=json")
        if not os.path.exists(out):
            failures.append("--benchmark_out wrote no file")
        else:
            with open(out) as fh:
                failures += json_failures("--benchmark_out", fh.read())
        lines = console.splitlines()
        if not any(l.split()[:1] == ["sys_calls"] for l in lines if l.startswith("    ")):
            failures.append("the console shows no counter line sys_calls")
        if not any(l.startswith(RATIO) for l in lines):
            failures.append("the console shows no ratio to the floor")
        if not any(l.startswith("BM_IdentificaEstacao ") for l in lines):
            failures.append("the console shows no row of BM_IdentificaEstacao")
    for failure in failures:
        print("FAIL: " + failure)
    print("benchmark output options checked, %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
