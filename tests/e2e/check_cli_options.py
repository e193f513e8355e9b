#!/usr/bin/env python3
"""Every command of vurn reads its options the same way: an option given
twice is refused, before anything is done, with a one-line message naming
it and the exit status of the command's other usage errors; only an option
meant to be repeated (fleet --set) may be.

usage: check_cli_options.py [EMULATOR] VURN"""
import os
import subprocess
import sys
import tempfile


def main():
    args = [a for a in sys.argv[1:] if a]
    vurn, emulator = args[-1], args[:-1]
    windows = vurn.lower().endswith(".exe")
    failures = []

    def native(path):
        return "Z:" + path.replace("/", "\\") if windows else path

    def run(argv):
        # Files rather than pipes: under Wine the server started by the first
        # process would hold a pipe open until it quits.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run(emulator + [vurn] + argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  timeout=300).returncode
            out.seek(0)
            err.seek(0)
            return code, out.read().decode("latin-1"), err.read().decode("latin-1").replace("\r", "")

    with tempfile.TemporaryDirectory() as folder:
        db = "sqlite:" + native(os.path.join(folder, "stations.db"))
        # command, its arguments with one option twice, the option, the exit
        # status of every command's usage errors (2)
        cases = [
            ("identify", ["--library", "a.dll", "--library", "b.dll"], "--library", 2),
            ("request", ["--station", "p.json", "a", "b", "c", "d", "e", "--station", "p.json"], "--station", 2),
            ("confirm", ["a", "b", "c", "--library", "a.dll", "--library", "a.dll"], "--library", 2),
            ("open", ["--bytes", "--bytes", "report"], "--bytes", 2),
            ("open", ["--settings", "a.keys", "--settings", "b.keys", "report"], "--settings", 2),
            ("open", ["--batch", "--max-size", "10", "--max-size", "20"], "--max-size", 2),
            ("probe", ["--station", "p.json", "--station", "q.json"], "--station", 2),
            ("state-file", ["write", "1a2b3c4d", "--sub", "a", "--sub", "b"], "--sub", 2),
            ("serve", ["--token-file", "t", "--db", db, "--db", db], "--db", 2),
            ("fleet", ["--out", folder, "--days", "1", "--days", "2"], "--days", 2),
            ("recognise", ["--db", db, "--batch", "2", "--batch", "2"], "--batch", 2),
            ("recognise", ["--explain", "--db", db, "--explain"], "--explain", 2),
            ("stations", ["list", "--db", db, "--limit", "1", "--limit", "2"], "--limit", 2),
        ]
        tried = 0
        for command, argv, option, status in cases:
            what = "%s with %s twice" % (command, option)
            code, out, err = run([command] + argv)
            if "unknown command" in err or "works only in the host build" in err:
                continue  # not in this build
            tried += 1
            lines = err.strip().splitlines()
            if code != status or out or len(lines) != 1 or option + " is given more than once" not in lines[0]:
                failures.append("%s: exit %d (expected %d), stdout %r, stderr %r" % (what, code, status, out, err))
        if os.path.exists(os.path.join(folder, "stations.db")) or len(os.listdir(folder)) != 0:
            failures.append("a command refused for a repeated option still made %s" % os.listdir(folder))
        if tried < 8:
            failures.append("only %d of the commands ran" % tried)

        # --set is meant to be given again: what stops this fleet is the
        # missing --out, not the second --set.
        code, _, err = run(["fleet", "--set", "rename_per_year=1", "--set", "restore_per_year=1"])
        if "works only in the host build" not in err and ("more than once" in err or "--out" not in err):
            failures.append("fleet --set given twice: %r" % err)

    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
