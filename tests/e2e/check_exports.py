#!/usr/bin/env python3
"""Checks the export table of the product DLL: exactly the three plain names
and the three JNI names that a JVM of the DLL's machine looks up, nothing
more. A 32-bit JVM looks for __stdcall names, decorated with the leading
underscore and the argument bytes; x64 has one calling convention and no
decoration."""
import re
import subprocess
import sys

import pe_file

PLAIN = {"IdentificaEstacao", "PegaSolicitacao", "PegaConfirmacao"}
EXPECTED = {
    pe_file.MACHINE_I386: PLAIN | {
        "_Java_qvo_vurn_VURNMSB_IdentificaEstacao@8",
        "_Java_qvo_vurn_VURNMSB_PegaSolicitacao@28",
        "_Java_qvo_vurn_VURNMSB_PegaConfirmacao@20",
    },
    pe_file.MACHINE_AMD64: PLAIN | {
        "Java_qvo_vurn_VURNMSB_IdentificaEstacao",
        "Java_qvo_vurn_VURNMSB_PegaSolicitacao",
        "Java_qvo_vurn_VURNMSB_PegaConfirmacao",
    },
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
    pe = pe_file.PeFile(dll)
    expected = EXPECTED[pe.machine]
    if names != expected:
        print("exports differ: missing %s, extra %s" % (sorted(expected - names), sorted(names - expected)))
        return 1
    if pe.product_version() != "1.2.0.0" or "ProductVersion" not in pe.data.decode("utf-16-le", "ignore"):
        print("no version resource of product version 1.2.0.0 (found %s)" % pe.product_version())
        return 1
    print("exports and version resource as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
