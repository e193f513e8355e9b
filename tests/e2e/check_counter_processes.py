#!/usr/bin/env python3
"""Fresh processes in sequence each make one report; the persisted counter
advances by exactly one per process, and the host record's field I of each
report follows from the counter text that process found.

usage: check_counter_processes.py [EMULATOR] READER VURN
READER prints the counter as the library's option store reads it.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "fleet"))
import report_checksum  # noqa: E402

PROCESSES = 20


def checksum(text):
    return int(report_checksum.checksum(text.encode("latin-1")), 16)


def signed32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def leading_number(text):
    digits = ""
    for ch in text:
        if not ch.isdigit():
            break
        digits += ch
    return int(digits) if digits else 0


def expected_i(text):
    """Field I of a report made while the store held text."""
    text = text or "0"
    return signed32(checksum(text) ^ (leading_number(text) + 1))


def run(cmd):
    # Output goes to files, not pipes: under Wine the server that the first
    # process starts inherits the pipes, and reading them to their end would
    # wait for the server to quit and make every process start it anew.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=120)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(cmd, done.returncode, out.read().decode("latin-1"),
                                           err.read().decode("latin-1"))


def main():
    args = sys.argv[1:]
    emulator = [a for a in args[:-2] if a]
    reader, vurn = args[-2], args[-1]
    # Published vectors of this checksum: the shared table is the system's.
    assert checksum("123456789") == 0x3E543DF2 and checksum("abc") == 0x5AFA2A22

    def read_counter():
        out = run(emulator + [reader])
        if out.returncode != 0:
            raise SystemExit("counter reader failed (%d): %s" % (out.returncode, out.stderr.strip()[:200]))
        return out.stdout.strip("\r\n")

    # A process that starts while Wine's services are still coming up may see
    # neither computer name nor volume serial, and so another station key:
    # one untimed process first, and the server stays up for the rest.
    read_counter()
    before = read_counter()
    reports = []
    for k in range(PROCESSES):
        out = run(emulator + [vurn, "identify"])
        if out.returncode != 0 or not out.stdout.strip():
            print("process %d: vurn identify failed (%d): %s" % (k + 1, out.returncode, out.stderr.strip()[:200]))
            return 1
        reports.append(out.stdout.strip())
    after = read_counter()

    failures = 0
    start = leading_number(before) if before else 0
    print("counter before: %r, after %d processes: %r" % (before, PROCESSES, after))
    if after != str(start + PROCESSES):
        print("FAIL: the counter went from %r to %r, expected %r" % (before, after, str(start + PROCESSES)))
        failures += 1

    seen = []
    first_station = None
    for k, report in enumerate(reports):
        text = before if k == 0 else str(start + k)
        out = run(emulator + [vurn, "open", report])
        if out.returncode != 0:
            print("report %d does not open: %s" % (k + 1, out.stderr.strip()))
            failures += 1
            continue
        opened = json.loads(out.stdout)
        record = opened.get("host_record") or {}
        got = record.get("I")
        want = str(expected_i(text))
        seen.append(got)
        # The counter is stored under a name sealed with the station key, so a
        # process that sees another station finds another counter.
        station = opened["fields"].get("1")
        if first_station is None:
            first_station = station
        elif station != first_station:
            print("report %d: its station key (field 1) differs from that of report 1" % (k + 1))
        if got != want:
            print("FAIL: report %d (counter text %r): I = %r, expected %r" % (k + 1, text or "", got, want))
            failures += 1
    if len(set(seen)) != len(seen):
        print("FAIL: two reports carry the same field I")
        failures += 1
    print("%d reports checked, %d failures" % (len(reports), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
