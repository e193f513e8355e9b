#!/usr/bin/env python3
"""Writes a state file with `vurn state-file write` and checks that a second
process reads the number back (`vurn probe`), and that a number for another
sub-folder or a malformed number is refused or not found."""
import json
import os
import subprocess
import sys
import tempfile


def run(cmd):
    # Output through files: a pipe stays open as long as Wine's server runs.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(cmd, stdout=out, stderr=err).returncode
        out.seek(0)
        err.seek(0)
        return code, out.read().decode(errors="replace").replace("\r", ""), err.read().decode(errors="replace")


def main():
    emulator = [a for a in sys.argv[1:-1] if a]
    vurn = emulator + [sys.argv[-1]]
    failures = 0
    code, out, err = run(vurn + ["state-file", "write", "1a2b3c4d", "--sub", "duz"])
    if code != 0:
        print("state-file write failed: %s" % err.strip())
        return 1
    path = out.strip()
    code, out, err = run(vurn + ["probe"])
    number = json.loads(out).get("station_number") if code == 0 else None
    if number != "1A2B3C4D":
        print("probe read %r instead of the written number" % number)
        failures += 1
    for bad in (["state-file", "write", "12345"], ["state-file", "write", "1a2b3c4g"],
                ["state-file", "write", "1a2b3c4d", "--sub", "..\\x"]):
        code, _, err = run(vurn + bad)
        if code != 1 or not err.strip():
            print("%s was not refused" % " ".join(bad))
            failures += 1
    print("state file at %s" % path)
    print("%d passed, %d failed" % (4 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
