#!/usr/bin/env python3
"""Compiles qvo.vurn.VURNMSB and a small host, runs it in the machine's JVM
against the built library, and checks that each result opens and carries
the same fields as the plain export called with the same texts."""
import json
import os
import subprocess
import sys
import tempfile


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def opened(vurn, report):
    out = subprocess.run([vurn, "open", report], capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit("does not open: %r (%s)" % (report[:40], out.stderr.strip()))
    return json.loads(out.stdout)


# Fields that change from call to call: the host record (time, counter).
VARYING = {"60"}


def comparable(report):
    fields = {k: v for k, v in report["fields"].items() if k not in VARYING}
    return list(report["fields"].keys()), fields, report["request"]


def main():
    source, libdir, vurn = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as classes:
        run(["javac", "-d", classes, os.path.join(source, "java/qvo/vurn/VURNMSB.java"),
             os.path.join(source, "tests/java/JavaHost.java")])
        out = run(["java", "-Djava.library.path=" + libdir, "-cp", classes, "JavaHost"])
    lines = out.splitlines()
    if len(lines) != 4:
        raise SystemExit("expected 4 results, got %d: %r" % (len(lines), out))
    plain = [
        run([vurn, "identify"]).strip(),
        run([vurn, "request", "1234", "5", "", "678", "9"]).strip(),
        run([vurn, "confirm", "a", "", ""]).strip(),
        run([vurn, "request", "", "", "a", "", ""]).strip(),
    ]
    failures = 0
    for i, (java, native) in enumerate(zip(lines, plain)):
        j, n = comparable(opened(vurn, java)), comparable(opened(vurn, native))
        if j != n:
            print("result %d differs from the plain export:\n  java:  %s\n  plain: %s" % (i, j, n))
            failures += 1
    # Checksum of "123456789" in this system's table is 0x3E543DF2.
    if opened(vurn, lines[1])["request"].get("6") != "1045708274":
        print("request fields of PegaSolicitacao are wrong")
        failures += 1
    print("%d passed, %d failed" % (4 - failures if failures <= 4 else 0, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
