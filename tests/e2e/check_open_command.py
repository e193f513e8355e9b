#!/usr/bin/env python3
"""vurn open as a server runs it: exit 0 only for a report whose host record
opened with both checks holding, 1 with a one-line error and the JSON of
what did open otherwise, 2 for usage errors; --batch opens every line in
order and never stops on a bad one; input over the limit is refused.

usage: check_open_command.py [EMULATOR] VURN SERVER_SETTINGS"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    args = sys.argv[1:]
    vurn, server_keys = args[-2], args[-1]
    emulator = [a for a in args[:-2] if a]
    windows = vurn.lower().endswith(".exe")
    failures = []

    def native(path):
        return "Z:" + path.replace("/", "\\") if windows else path

    def run(argv, stdin_bytes=b""):
        # Files rather than pipes: under Wine the server started by the first
        # process would hold a pipe open until it quits.
        with tempfile.TemporaryFile() as inp, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            inp.write(stdin_bytes)
            inp.seek(0)
            code = subprocess.run(emulator + [vurn] + argv, stdin=inp, stdout=out, stderr=err, timeout=300).returncode
            out.seek(0)
            err.seek(0)
            return code, out.read().decode("utf-8").replace("\r", ""), err.read().decode("latin-1").replace("\r", "")

    def expect(what, argv, code, status=None, stdin_bytes=b""):
        got, out, err = run(argv, stdin_bytes)
        if got != code:
            failures.append("%s: exit status %d, expected %d (%s)" % (what, got, code, err.strip()))
        if code == 1 and (len(err.strip().splitlines()) != 1 or (status and status not in err)):
            failures.append("%s: the error is not one line naming %s: %r" % (what, status, err))
        if status is not None:
            try:
                shown = json.loads(out)["status"]
            except (ValueError, KeyError):
                shown = None
            if shown != status:
                failures.append("%s: status %s, expected %s" % (what, shown, status))
        return out

    code, out, _ = run(["request", "x|32=0||2=E9.9.9.9|56=1|60=AAAA", "5", "", "6", ""])
    good = out.strip()
    opened = json.loads(expect("a report with a crafted first text", ["open", good], 0, "opened"))
    if opened["request"].get("8") != "x|32=0||2=E9.9.9.9|56=1|60=AAAA":
        failures.append("the crafted first text came back as %r" % opened["request"].get("8"))
    expect("the same from standard input", ["open", "-"], 0, "opened", (good + "\r\n").encode())
    expect("with the four settings of a server", ["open", "--settings", native(server_keys), good], 0, "opened")
    expect("cut to 8 characters", ["open", good[:8]], 1, "truncated")
    expect("cut to a multiple of 4", ["open", good[: len(good) // 8 * 4]], 1, "truncated")
    expect("a good start and 30 MB of A", ["open", "-"], 1, "too_large", good.encode() + b"A" * (30 << 20))
    expect("over --max-size", ["open", "--max-size", str(len(good) - 1), good], 1, "too_large")
    expect("garbage", ["open", "not a report"], 1, "not_a_report")

    with tempfile.TemporaryDirectory() as folder:
        def settings_file(name, host_key):
            path = os.path.join(folder, name)
            with open(server_keys, encoding="ascii") as src, open(path, "w", encoding="ascii") as dst:
                for line in src:
                    dst.write("host_key = %s\n" % host_key if line.startswith("host_key") else line)
            return native(path)
        out = expect("another host key", ["open", "--settings", settings_file("other.keys", "Oth3"), good], 1,
                     "host_record_does_not_open")
        if json.loads(out)["fields"].get("3") != "30":
            failures.append("the fields that did open are not shown with a host record that does not open")

        # --batch: every line in order; a line over the limit is read past.
        lines = [good, "", "garbage", good[:40], "A" * 5000, good, good + "AAAA"]
        statuses = ["opened", "not_a_report", "not_a_report", "truncated", "too_large", "opened", "not_a_report"]
        batch = ("\n".join(lines) + "\n").encode()
        code, out, err = run(["open", "--batch", "--max-size", "4000"], batch)
        got = [json.loads(l)["status"] for l in out.splitlines()]
        if got != statuses or code != 1 or "5 of 7" not in err:
            failures.append("--batch: %s, exit %d, %r" % (got, code, err.strip()))
        path = os.path.join(folder, "reports.txt")
        with open(path, "wb") as fh:
            fh.write(((good + "\n") * 3).encode())
        code, out, err = run(["open", "--batch", native(path)])
        if code != 0 or len(out.splitlines()) != 3:
            failures.append("--batch of a file of good reports: exit %d, %d lines" % (code, len(out.splitlines())))

    # Values as bytes and in another code page.
    code, out, _ = run(["request", "x", "", "", "", ""])
    shown = json.loads(expect("--bytes", ["open", "--bytes", out.strip()], 0, "opened"))
    if shown["request"].get("8") != "78" or shown["fields"].get("3") != "3330":
        failures.append("--bytes shows %s" % shown["request"])
    expect("--code-page 1251", ["open", "--code-page", "1251", good], 0, "opened")

    for what, argv in [("two reports", ["open", good, good]), ("an unknown option", ["open", "--all", good]),
                       ("--settings without a file", ["open", good, "--settings"]),
                       ("a code page it does not know", ["open", "--code-page", "65001", good]),
                       ("--max-size 0", ["open", "--max-size", "0", good])]:
        expect(what, argv, 2)

    # -- ends the options: what follows is the input, whatever it starts with.
    expect("-- before a report", ["open", "--settings", native(server_keys), "--", good], 0, "opened")
    expect("-- before a text that looks like an option", ["open", "--", "--help"], 1, "not_a_report")
    expect("-- before -x", ["open", "--", "-x"], 1, "not_a_report")
    expect("an option after --", ["open", "--", good, "--bytes"], 2)
    _, out, err = run(["open", "-\x1b[2J"])
    if "\x1b" in err or "\\x1b[2J" not in err:
        failures.append("an unknown option is not quoted: %r" % err)

    # Blanks around a report are trimmed before the size limit counts.
    expect("blanks around, exactly at --max-size", ["open", "--max-size", str(len(good)), "-"], 0, "opened",
           (" \t" + good + " \r\n\t").encode())
    expect("a byte over --max-size", ["open", "--max-size", str(len(good) - 1), "-"], 1, "too_large",
           (" " + good + " ").encode())
    code, out, err = run(["open", "--batch", "--max-size", str(len(good))],
                         ("\t" * 40 + good + " " * 40 + "\r\n" + good + "A\r\n\r\n").encode())
    got = [json.loads(l)["status"] for l in out.splitlines()]
    if got != ["opened", "too_large", "not_a_report"]:
        failures.append("--batch with blanks around reports at --max-size: %s" % got)

    # Diagnostics quote what the report holds, and --bytes gives field and
    # error as bytes too (the vector whose key is ESC [ 2 J).
    with open(os.path.join(os.path.dirname(server_keys), "vectors.json"), encoding="utf-8") as fh:
        vectors = {v["name"]: v for v in json.load(fh)["vectors"]}
    escape = vectors["fields.key_escape"]["report"]
    with tempfile.TemporaryFile() as err_file:
        code = subprocess.run(emulator + [vurn, "open", "--settings", native(server_keys), escape],
                              stdout=subprocess.DEVNULL, stderr=err_file, timeout=300).returncode
        err_file.seek(0)
        raw = err_file.read()
    if code != 1 or b"\x1b" in raw or b"field \\x1b[2J is not in its form" not in raw:
        failures.append("the error for a key ESC [2J: exit %d, %r" % (code, raw))
    shown = json.loads(expect("--bytes of a bad key", ["open", "--bytes", "--settings", native(server_keys), escape],
                              1, "field_not_in_form"))
    if shown.get("field") != "1b5b324a" or bytes.fromhex(shown.get("error", "")).decode() != \
            "field \\x1b[2J is not in its form":
        failures.append("--bytes shows field %r and error %r" % (shown.get("field"), shown.get("error")))

    if not windows:
        # A write that fails is an exit status, never success: a full disk
        # and a closed pipe, in single and batch mode.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "many.txt")
            with open(path, "w") as fh:
                fh.write((good + "\n") * 2000)
            for argv in (["open", good], ["open", "--batch", path]):
                with open("/dev/full", "wb") as full:
                    code = subprocess.run([vurn] + argv, stdout=full, stderr=subprocess.DEVNULL, timeout=300).returncode
                if code != 3:
                    failures.append("%s > /dev/full: exit %d, expected 3" % (argv[:2], code))
                for ignore_pipe in (False, True):
                    reader, writer = os.pipe()
                    os.close(reader)
                    # Python ignores SIGPIPE; by default the child is given it back.
                    done = subprocess.run([vurn] + argv, stdout=writer, stderr=subprocess.DEVNULL, timeout=300,
                                          restore_signals=not ignore_pipe)
                    os.close(writer)
                    if done.returncode == 0 or (ignore_pipe and done.returncode != 3):
                        failures.append("%s into a closed pipe (SIGPIPE %s): exit %d" % (
                            argv[:2], "ignored" if ignore_pipe else "default", done.returncode))

    for f in failures:
        print(f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
