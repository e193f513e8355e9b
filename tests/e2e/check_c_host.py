#!/usr/bin/env python3
"""Runs the C host and opens its three results with vurn."""
import json
import subprocess
import sys


def main():
    args = sys.argv[1:]
    emulator = [a for a in args[:-2] if a]
    host, vurn = args[-2], args[-1]
    out = subprocess.run(emulator + [host], capture_output=True, text=True)
    lines = [l.strip() for l in out.stdout.splitlines()]
    if out.returncode != 0 or len(lines) != 3:
        print("C host failed (%d): %r %s" % (out.returncode, out.stdout[:200], out.stderr[:200]))
        return 1
    expected50 = [None, "6=1045708274|7=0|8=1234|32=0|", "6=-1615819051|7=0|8=a|32=0|"]
    failures = 0
    for line, want in zip(lines, expected50):
        o = subprocess.run(emulator + [vurn, "open", line], capture_output=True, text=True)
        if o.returncode != 0:
            print("does not open: %s" % o.stderr.strip())
            failures += 1
            continue
        got = json.loads(o.stdout)["fields"].get("50")
        if got != want:
            print("field 50: %r, expected %r" % (got, want))
            failures += 1
    print("%d passed, %d failed" % (3 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
