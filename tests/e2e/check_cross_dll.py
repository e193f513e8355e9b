#!/usr/bin/env python3
"""A 32-bit and a 64-bit host on one station: the 32-bit and the 64-bit vurn
make reports in turn in one Wine prefix (the 32-bit one through WoW64). Each
pair of reports of one operation must agree in every field but the host's
path (K, and L, its checksum) and the report's time and counter; the counter
must advance by one per report across both libraries, each report's field I
following from the counter text its process found. What each vurn probes of
the station must agree as well, but for the host's path, and so must the
descriptor-table reads; a station number written by one must be found by the
other.

usage: check_cross_dll.py [EMULATOR] VURN32 VURN64 READER
READER prints the counter as the library's option store reads it. Exits 77
(skipped) when the 32-bit build is not there.
"""
import json
import os
import sys

from check_counter_processes import expected_i, leading_number, run

OPERATIONS = [
    ["identify"],
    ["request", "1234", "5", "", "678", "9"],
    ["confirm", "a", "", ""],
]
# Fields of the host record that name the host or the moment of the report.
PER_REPORT = {"G", "H", "I", "K", "L"}


def main():
    args = sys.argv[1:]
    emulator = [a for a in args[:-3] if a]
    vurn32, vurn64, reader = args[-3:]
    if not os.path.exists(vurn32):
        print("no 32-bit build at %s: build the win32 preset first" % vurn32)
        return 77
    hosts = {"32-bit": vurn32, "64-bit": vurn64}

    def checked(cmd):
        out = run(emulator + cmd)
        if out.returncode != 0:
            raise SystemExit("%s failed (%d): %s" % (" ".join(cmd[:2]), out.returncode, out.stderr.strip()[:300]))
        return out.stdout.replace("\r", "")

    # The first process after a quiet spell starts Wine's services; it makes
    # no report, so the station is whole for all that follow.
    checked([reader])
    failures = 0
    # A station number written by one is read by the other, from one path.
    paths = {name: checked([vurn, "state-file", "write", number, "--sub", "duz"]).strip()
             for name, vurn, number in (("32-bit", vurn32, "5E6F7A8B"), ("64-bit", vurn64, "0C1D2E3F"))}
    if paths["32-bit"] != paths["64-bit"]:
        print("FAIL: state file at %r (32-bit) and %r (64-bit)" % (paths["32-bit"], paths["64-bit"]))
        failures += 1
    probes = {name: json.loads(checked([vurn, "probe"])) for name, vurn in hosts.items()}
    if probes["32-bit"].get("station_number") != "0C1D2E3F":
        print("FAIL: the 32-bit library reads the station number %r, not the one the 64-bit vurn wrote"
              % probes["32-bit"].get("station_number"))
        failures += 1
    for probe in probes.values():
        # The seventh CPUID number (leaf 1 EBX) names the processor that ran
        # the instruction; reports leave it out for that reason.
        numbers = probe.get("cpuid_text", "").split("|")
        probe["cpuid_text"] = "|".join(numbers[:6] + numbers[7:])
    for key in sorted(set(probes["32-bit"]) | set(probes["64-bit"])):
        if key != "host_path" and probes["32-bit"].get(key) != probes["64-bit"].get(key):
            print("FAIL: probe %s: 32-bit %r, 64-bit %r" % (key, probes["32-bit"].get(key), probes["64-bit"].get(key)))
            failures += 1

    # The descriptor-table reads as each process runs them: a 32-bit process
    # on 64-bit Windows stores the low 32 bits of the base, and the 64-bit
    # build keeps just those.
    seen = {}
    for name, vurn in hosts.items():
        suite = os.path.join(os.path.dirname(vurn), "vurn_win_tests.exe")
        out = checked([suite, "--gtest_filter=WinFaultGuard.DescriptorReadsNeverCrashTheProcess"])
        seen[name] = next((line for line in out.splitlines() if line.startswith("SIDT ")), None)
    print("descriptor tables, 32-bit: %s; 64-bit: %s" % (seen["32-bit"], seen["64-bit"]))
    if seen["32-bit"] is None or seen["32-bit"] != seen["64-bit"]:
        print("FAIL: the descriptor-table reads differ")
        failures += 1

    before = checked([reader]).strip("\n")
    made = []  # (host, operation, report) in the order made
    for operation in OPERATIONS:
        for name, vurn in hosts.items():
            made.append((name, operation, checked([vurn] + operation).strip()))
    after = checked([reader]).strip("\n")

    start = leading_number(before) if before else 0
    print("counter before: %r, after %d reports: %r" % (before, len(made), after))
    if after != str(start + len(made)):
        print("FAIL: the counter went from %r to %r, expected %r" % (before, after, str(start + len(made))))
        failures += 1

    opened = []
    for k, (name, operation, report) in enumerate(made):
        o = json.loads(checked([vurn64, "open", report]))
        record = o.get("host_record") or {}
        text = before if k == 0 else str(start + k)
        if record.get("I") != str(expected_i(text)):
            print("FAIL: report %d (%s %s): I = %r, expected %r for the counter text %r"
                  % (k + 1, name, operation[0], record.get("I"), str(expected_i(text)), text))
            failures += 1
        # Wine shows the Linux file system as drive Z:.
        host_path = "Z:" + os.path.abspath(hosts[name]).replace("/", "\\")
        if not o.get("checks", {}).get("L_is_checksum_of_K") or record.get("K", "").lower() != host_path.lower():
            print("FAIL: report %d (%s %s): K = %r does not name its host" % (k + 1, name, operation[0], record.get("K")))
            failures += 1
        opened.append((name, operation, o))

    for i in range(0, len(opened), 2):
        (n32, op, a), (n64, _, b) = opened[i], opened[i + 1]
        compared = 0
        for part in ("fields", "request", "host_record"):
            x, y = a.get(part) or {}, b.get(part) or {}
            for key in sorted(set(x) | set(y)):
                if part == "fields" and key == "60" or part == "host_record" and key in PER_REPORT:
                    continue
                compared += 1
                if x.get(key) != y.get(key):
                    print("FAIL: %s, %s %s: %s %r, %s %r" % (op[0], part, key, n32, x.get(key), n64, y.get(key)))
                    failures += 1
        print("%s: %d fields compared between the 32-bit and the 64-bit report" % (op[0], compared))
    print("%d reports, %d failures" % (len(made), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
