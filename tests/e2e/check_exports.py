#!/usr/bin/env python3
"""Checks the export table of the product DLL: exactly the three plain names
and the three decorated JNI names, nothing more; and that it does not import
GetModuleHandleExW, with which the runtime pins a DLL that has thread_local
objects with destructors (a host that unloads it then hangs)."""
import re
import subprocess
import sys

EXPECTED = {
    "IdentificaEstacao",
    "PegaSolicitacao",
    "PegaConfirmacao",
    "_Java_qvo_vurn_VURNMSB_IdentificaEstacao@8",
    "_Java_qvo_vurn_VURNMSB_PegaSolicitacao@28",
    "_Java_qvo_vurn_VURNMSB_PegaConfirmacao@20",
}


def main():
    objdump, dll = sys.argv[1], sys.argv[2]
    out = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    table = out.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) != 2:
        print("no export name table in %s" % dll)
        return 1
    names = set()
    for line in table[1].splitlines():
        m = re.match(r"\s+\[\s*\d+\]\s+(\S+)$", line)
        if m:
            names.add(m.group(1))
        elif names and not line.strip():
            break
    if names != EXPECTED:
        print("exports differ: missing %s, extra %s" % (sorted(EXPECTED - names), sorted(names - EXPECTED)))
        return 1
    if re.search(r"\bGetModuleHandleEx[AW]\b", out):
        print("the DLL imports GetModuleHandleEx: something pins it in its host")
        return 1
    if "ProductVersion" not in open(dll, "rb").read().decode("utf-16-le", "ignore"):
        print("no version resource with ProductVersion")
        return 1
    print("exports and version resource as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
