#!/usr/bin/env python3
"""Runs every vurn command, on good and bad input, and fails when any
setting's value shows in what a command prints (standard output or error).

The needles are those of the binary scan: text settings as text, the marker
and the initialisation vector as bytes and hex text, the mixing constant as
its bytes in both orders and as text; hex text is looked for in either case.
Only the names of settings found are printed, never a value or an output.
Each command must also end with its documented exit status, never a crash.

usage: scan_cli_secrets.py SETTINGS [EMULATOR] VURN
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_secrets import needles, settings  # noqa: E402


def all_needles(values):
    for name, needle in needles(values):
        yield name, needle
        if name in ("seal_marker", "seal_iv", "station_mixing_constant"):
            yield name, needle.upper()
            yield name, needle.lower()


def run(cmd, stdin_text=None):
    # Files rather than pipes: under Wine the server started by the first
    # process would hold a pipe open until it quits.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as inp:
        if stdin_text is not None:
            inp.write(stdin_text.encode("latin-1"))
            inp.seek(0)
        done = subprocess.run(cmd, stdin=inp, stdout=out, stderr=err, timeout=180)
        out.seek(0)
        err.seek(0)
        return done.returncode, out.read(), err.read()


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="ascii", newline="\n") as fh:
        fh.write(text)
    return path


def wrong_settings_files(folder, settings_path, values):
    """Settings files that must not open a report, each made from the real
    one so that an error message that echoed a line would echo a value."""
    with open(settings_path, encoding="ascii") as fh:
        lines = fh.read().splitlines()

    def edited(change):
        out = []
        for line in lines:
            name = line.split("=", 1)[0].strip() if "=" in line and not line.lstrip().startswith("#") else None
            out.append(change(name, line) if name else line)
        return "\n".join(out) + "\n"

    files = {}
    # Every value with a character more: each setting in turn has the wrong form.
    for setting in values:
        files["%s too long" % setting] = edited(lambda n, l, s=setting: l + "0" if n == s else l)
    # A line without its "=": the whole line is the setting's name and value.
    files["a line without '='"] = edited(lambda n, l: l.replace("=", " ", 1) if n == "dna_password" else l)
    # A setting missing.
    files["a setting missing"] = edited(lambda n, l: "" if n == "report_key" else l)
    # Every setting right, and one that the program does not know.
    files["an unknown setting"] = edited(lambda n, l: l) + "extra_setting = %s\n" % values["host_key"]
    # Well-formed values of another installation: the report does not open.
    other = {
        "seal_marker": "01020304", "seal_iv": "0102030405060708", "envelope_key_suffix": "Other01",
        "dna_password": "OtherPass01", "report_key": "Other02", "host_key": "Oth3",
        "registry_cache_key": "OtherCacheKey", "memory_cache_key": "12345",
        "station_mixing_constant": "0x01020304",
    }
    files["settings of another installation"] = "".join("%s = %s\n" % kv for kv in other.items())
    files["an empty file"] = ""
    paths = {what: write(folder, "wrong%02d.keys" % i, text) for i, (what, text) in enumerate(files.items())}
    paths["a file that does not exist"] = os.path.join(folder, "missing.keys")
    paths["a folder"] = folder
    return paths


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        sys.stderr.write("usage: scan_cli_secrets.py SETTINGS [EMULATOR] VURN\n")
        return 2
    settings_path, vurn = args[0], args[-1]
    emulator = [a for a in args[1:-1] if a]
    windows = vurn.lower().endswith(".exe")
    values = settings(settings_path)
    if len(values) != 9:
        sys.stderr.write("scan_cli_secrets: expected 9 settings, found %d\n" % len(values))
        return 2
    found = []
    failures = 0
    ran = 0

    def native(path):
        # Wine maps the root of the Linux file system to drive Z:.
        return "Z:" + path.replace("/", "\\") if windows and path.startswith("/") else path

    def check(what, argv, status, stdin_text=None):
        """Runs vurn argv; returns its standard output."""
        nonlocal failures, ran
        code, out, err = run(emulator + [vurn] + argv, stdin_text)
        ran += 1
        for stream, data in (("standard output", out), ("standard error", err)):
            for name in sorted({name for name, needle in all_needles(values) if needle in data}):
                found.append((what, stream, name))
        if code != status:
            print("%s: exit status %d, expected %d" % (what, code, status))
            failures += 1
        return out.decode("latin-1").strip()

    reports = {
        "identify": check("identify", ["identify"], 0),
        "request": check("request", ["request", "1234", "5", "", "678", "9"], 0),
        "confirm": check("confirm", ["confirm", "12345", "678", "9"], 0),
    }
    good = reports["identify"]

    with tempfile.TemporaryDirectory() as folder:
        for what, report in reports.items():
            check("open of a report of %s" % what, ["open", report], 0)
        check("open of a good report from standard input", ["open", "-"], 0, good + "\n")
        check("open of a good report with the right settings", ["open", "--settings", native(settings_path), good], 0)
        garbage = {
            "garbage": "this is not a report",
            "base64 that is no report": "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=",
            "a report cut in half": good[: len(good) // 2],
            # The first character carries the marker, which then does not match.
            "a report with its first character changed": ("A" if good[0] != "A" else "B") + good[1:],
        }
        for what, text in garbage.items():
            check("open of %s" % what, ["open", text], 1)
        check("open of an empty text", ["open", ""], 1)
        check("open of empty standard input", ["open", "-"], 1, "")
        check("open of two reports", ["open", good, good], 2)
        check("open with --settings but no file", ["open", good, "--settings"], 2)
        check("open with an unknown option", ["open", "--frobnicate", good], 2)
        check("open with a code page it does not know", ["open", "--code-page", "65001", good], 2)
        check("open with --bytes", ["open", "--bytes", good], 0)
        check("open --batch of good reports", ["open", "--batch", "-"], 0, "\n".join(reports.values()) + "\n")
        check("open --batch of good and bad lines", ["open", "--batch"], 1,
              "%s\nnot a report\n\n%s\n%s" % (good, good[:40], good))
        for what, path in wrong_settings_files(folder, settings_path, values).items():
            check("open with --settings of %s" % what, ["open", "--settings", native(path), good], 1)

        check("probe", ["probe"], 0)
        # Called wrongly: 2; a number that is not one: 1.
        check("probe with an argument", ["probe", "extra"], 2)
        for number in ["12345", "XYZ12345", "123456789", ""]:
            check("state-file write %r" % number, ["state-file", "write", number], 1)
        check("state-file write '-1234567' (an unknown option)", ["state-file", "write", "-1234567"], 2)
        check("state-file without a number", ["state-file", "write"], 2)
        check("state-file with another verb", ["state-file", "read", "0123ABCD"], 2)
        check("identify with an argument", ["identify", "extra"], 2)
        check("request with too few texts", ["request", "1", "2"], 2)
        check("confirm with --library of no file", ["confirm", "a", "b", "c", "--library",
                                                     native(os.path.join(folder, "missing.dll"))], 1)
        if windows:
            check("identify with --station", ["identify", "--station", native(os.path.join(folder, "p.json"))], 1)

    for command in ["", "identify", "request", "confirm", "open", "probe", "state-file"]:
        argv = [command, "--help"] if command else ["--help"]
        check("%s --help" % (command or "vurn"), argv, 0)
    check("vurn -h", ["-h"], 0)
    check("vurn help open", ["help", "open"], 0)
    check("open -h", ["open", "-h"], 0)
    check("an unknown command", ["frobnicate"], 2)
    check("an unknown command with --settings", ["frobnicate", "--settings", native(settings_path)], 2)
    check("an unknown command with --help", ["frobnicate", "--help"], 0)
    check("no command", [], 2)

    for what, stream, name in found:
        print("%s: the value of setting '%s' shows in its %s" % (what, name, stream))
    print("%d commands run, %d showed a setting, %d ended with another status" % (ran, len(found), failures))
    return 1 if found or failures else 0


if __name__ == "__main__":
    sys.exit(main())
