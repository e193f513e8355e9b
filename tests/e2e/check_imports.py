#!/usr/bin/env python3
"""Fails when a built binary imports a function that the oldest Windows
release it is made for lacks: Windows XP SP3 for 32-bit binaries, XP x64 /
Server 2003 SP1 for 64-bit ones. Such an import makes LoadLibrary fail there
before any code of ours runs.

Which functions that release has is taken from the toolchain's own headers:
a probe that references each imported name is compiled with _WIN32_WINNT
set to that release, and a name the headers do not declare there fails. The
C runtime's functions are probed the same way at the runtime version of
XP's msvcrt.dll. A runtime name that no header declares is accepted only
when the toolchain's start-up objects or support libraries, which every
program links, import it themselves.

usage: check_imports.py C_COMPILER NM BINARY...
"""
import os
import re
import subprocess
import sys
import tempfile

import pe_file

# The oldest release per machine: (_WIN32_WINNT, NTDDI_VERSION, name).
OLDEST = {
    pe_file.MACHINE_I386: (0x0501, 0x05010300, "Windows XP SP3"),
    pe_file.MACHINE_AMD64: (0x0502, 0x05020100, "Windows XP x64 / Server 2003 SP1"),
}
# msvcrt.dll of Windows XP is the runtime's version 7.0.
MSVCRT_VERSION = 0x0700

SYSTEM_HEADERS = ["winsock2.h", "ws2tcpip.h", "windows.h", "winternl.h", "tlhelp32.h", "psapi.h"]
RUNTIME_HEADERS = ["stdio.h", "stdlib.h", "string.h", "time.h", "setjmp.h", "process.h", "locale.h",
                   "ctype.h", "errno.h", "io.h", "wchar.h", "signal.h", "math.h", "fcntl.h", "direct.h",
                   "conio.h", "malloc.h", "sys/stat.h", "sys/timeb.h", "float.h"]
RUNTIME_DLLS = {"msvcrt.dll"}
# The runtime's import library holds mingw-w64's own code beside the imports.
START_UP = ["crt2.o", "dllcrt2.o", "libmingw32.a", "libmingwex.a", "libmsvcrt.a"]


def declared(compiler, winnt, ntddi, headers, extra, names):
    """The subset of names that the headers declare, as function or as data
    (the runtime's data imports are declared as __imp_ pointers)."""
    found = compiles(compiler, winnt, ntddi, headers, extra, {name: name for name in names})
    rest = {"__imp_" + name: name for name in names if name not in found}
    return found | compiles(compiler, winnt, ntddi, headers, extra, rest) if rest else found


def compiles(compiler, winnt, ntddi, headers, extra, probes):
    """The names whose probe expression compiles; probes maps expression to name."""
    lines = ["#define _WIN32_WINNT 0x%04x" % winnt, "#define WINVER 0x%04x" % winnt,
             "#define NTDDI_VERSION 0x%08x" % ntddi] + extra
    lines += ["#include <%s>" % h for h in headers]
    first = len(lines) + 1
    order = sorted(probes)
    for i, expression in enumerate(order):
        lines.append("void probe_%d(void) { void* volatile p = (void*)&(%s); (void)p; }" % (i, expression))
    with tempfile.TemporaryDirectory() as folder:
        probe = os.path.join(folder, "probe.c")
        with open(probe, "w") as fh:
            fh.write("\n".join(lines) + "\n")
        out = subprocess.run([compiler, "-fsyntax-only", "-fmax-errors=0", "-w", "-x", "c", probe],
                             capture_output=True, text=True)
    failed = {int(m.group(1)) for m in re.finditer(r"probe\.c:(\d+):\d+: error", out.stderr)}
    if out.returncode != 0 and not failed:
        raise SystemExit("the header probe did not compile:\n" + out.stderr[-2000:])
    # The headers themselves must compile at that release, else every name
    # would look missing.
    if any(n < first for n in failed):
        raise SystemExit("the headers do not compile at _WIN32_WINNT=0x%04x:\n%s" % (winnt, out.stderr[-2000:]))
    return {probes[e] for i, e in enumerate(order) if first + i not in failed}


def start_up_imports(compiler, nm):
    """Runtime names that the toolchain's own start-up code and support
    libraries call: undefined symbols of those objects, without the import
    prefix and the 32-bit leading underscore."""
    names = set()
    for member in START_UP:
        path = subprocess.run([compiler, "-print-file-name=" + member], capture_output=True,
                              text=True).stdout.strip()
        if not os.path.isabs(path):
            continue
        out = subprocess.run([nm, "-u", path], capture_output=True, text=True).stdout
        for m in re.finditer(r"\bU (\S+)", out):
            symbol = re.sub(r"^__imp_", "", m.group(1))
            names.add(symbol)
            names.add(symbol[1:] if symbol.startswith("_") else symbol)
    return names


def main():
    compiler, nm, binaries = sys.argv[1], sys.argv[2], sys.argv[3:]
    files = [(binary, pe_file.PeFile(binary)) for binary in binaries]
    machines = {pe.machine for _, pe in files}
    if len(machines) != 1:
        raise SystemExit("the binaries are for more than one machine")
    winnt, ntddi, release = OLDEST[machines.pop()]
    tables = [(binary, pe.imports()) for binary, pe in files]
    system, runtime = set(), set()
    for _, imports in tables:
        for dll, functions in imports.items():
            (runtime if dll.lower() in RUNTIME_DLLS else system).update(f for f in functions if not f.startswith("#"))
    known = declared(compiler, winnt, ntddi, SYSTEM_HEADERS, [], sorted(system))
    known |= declared(compiler, winnt, ntddi, RUNTIME_HEADERS,
                      ["#define __MSVCRT_VERSION__ 0x%04x" % MSVCRT_VERSION], sorted(runtime))
    start_up = start_up_imports(compiler, nm) if runtime - known else set()
    failures = 0
    for binary, imports in tables:
        missing = ["%s!%s" % (dll, f) for dll, functions in sorted(imports.items()) for f in functions
                   if f not in known and not (dll.lower() in RUNTIME_DLLS and f in start_up)]
        count = sum(len(f) for f in imports.values())
        name = os.path.basename(binary)
        if missing:
            failures += 1
            print("FAIL: %s imports %d functions; not on %s: %s" % (name, count, release, ", ".join(missing)))
        else:
            print("%s: all %d imports from %s are on %s" % (name, count, ", ".join(sorted(imports)), release))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
