#!/usr/bin/env python3
"""Makes the integrators' package with CPack, unpacks it and checks what an
integrator gets: the file list, each DLL as built and of its machine with
version 1.2.0.0, stripped (no symbol table, no debug section, no name of a
settings accessor, no value of the settings its build used), a jar whose
native methods are what each DLL exports, a .def file per DLL that names
its plain exports, and for each DLL a C host built from the package's header
and import library alone that runs from the unpacked folder under Wine and
gets reports that open; the same host linked with an import library made
from the .def file as Microsoft's lib /def: makes one (llvm-dlltool makes
it here); and the header declaring __cdecl to a compiler whose default is
stdcall (gcc -mrtd, and clang as cl /Gz for both machines).

usage: check_package.py EMULATOR CPACK CPACK_CONFIG WIN32_BUILD WIN64_BUILD VURN
Exits 77 (skipped) when the 32-bit build is not there.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import pe_file
import scan_secrets

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = "vurnmsb-1.2.0.0-windows"
FILES = {
    "INSTALL.txt",
    "include/vurnmsb.h",
    "java/vurnmsb.jar",
    "x86/vurnmsb_library.dll",
    "x86/libvurnmsb_library.dll.a",
    "x86/vurnmsb_library.def",
    "x64/vurnmsb_library.dll",
    "x64/libvurnmsb_library.dll.a",
    "x64/vurnmsb_library.def",
}
MACHINES = {"x86": pe_file.MACHINE_I386, "x64": pe_file.MACHINE_AMD64}
# llvm-dlltool's names of the machines that lib /def: calls x86 and x64.
DLLTOOL_MACHINES = {"x86": "i386", "x64": "i386:x86-64"}


def c_compiler(build):
    """The C compiler that a build was configured with."""
    for found in glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCCompiler.cmake")):
        with open(found) as fh:
            m = re.search(r'set\(CMAKE_C_COMPILER "([^"]+)"\)', fh.read())
        if m:
            return m.group(1)
    raise SystemExit("no C compiler in %s" % build)


def cached(build, name):
    """A variable of a build's CMake cache."""
    with open(os.path.join(build, "CMakeCache.txt")) as fh:
        m = re.search(r"^%s:[A-Z]+=(.*)$" % re.escape(name), fh.read(), re.MULTILINE)
    if not m:
        raise SystemExit("no %s in the cache of %s" % (name, build))
    return m.group(1)


def secrets_findings(dll, build):
    """What the scan of shipped binaries finds in a DLL, with the settings
    file that its build used and the accessors of the code it was built
    from."""
    values = scan_secrets.settings(cached(build, "VURN_SETTINGS"))
    source = cached(build, "CMAKE_HOME_DIRECTORY")
    names = (scan_secrets.accessor_names(os.path.join(source, "src", "codec", "settings.h"))
             | scan_secrets.accessor_names(os.path.join(build, "generated", "settings.gen.cpp")))
    return scan_secrets.findings(dll, values, names, stripped=True)


def def_exports(path):
    """The names under EXPORTS of a module-definition file."""
    names, exports = [], False
    with open(path) as fh:
        for line in fh:
            line = line.split(";", 1)[0].strip()
            if not line:
                continue
            if re.match(r"^(LIBRARY|NAME|EXPORTS)\b", line):
                exports = line.startswith("EXPORTS")
            elif exports:
                names.append(line.split()[0])
    return names


def run_host(folder, emulator, host, vurn, failures, what):
    ran = subprocess.run([sys.executable, os.path.join(HERE, "check_c_host.py"), emulator, host, vurn],
                         capture_output=True, text=True)
    print("%s %s: %s" % (folder, what, ran.stdout.strip().replace("\n", "; ")))
    if ran.returncode != 0:
        failures.append("%s: the C host %s failed" % (folder, what))


def jni_names(jar):
    """The JNI export names of the jar's native methods, per machine: x64 has
    plain names, 32-bit __stdcall adds the argument bytes (JNIEnv*, the
    class, then one reference per String)."""
    out = subprocess.run(["javap", "-cp", jar, "qvo.vurn.VURNMSB"], check=True, capture_output=True,
                         text=True).stdout
    names = {"x86": set(), "x64": set()}
    for m in re.finditer(r"native \S+ (\w+)\(([^)]*)\);", out):
        method, arguments = m.group(1), [a for a in m.group(2).split(",") if a.strip()]
        names["x64"].add("Java_qvo_vurn_VURNMSB_%s" % method)
        names["x86"].add("_Java_qvo_vurn_VURNMSB_%s@%d" % (method, 8 + 4 * len(arguments)))
    return names


def main():
    emulator, cpack, config, win32, win64, vurn = sys.argv[1:]
    builds = {"x86": win32, "x64": win64}
    if not os.path.exists(os.path.join(win32, "bin", "vurnmsb_library.dll")):
        print("no 32-bit build at %s: build the win32 preset first" % win32)
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        made = subprocess.run([cpack, "--config", config, "-B", work], capture_output=True, text=True)
        archive = os.path.join(work, TOP + ".zip")
        if made.returncode != 0 or not os.path.exists(archive):
            print("cpack failed: %s%s" % (made.stdout[-1500:], made.stderr[-1500:]))
            return 1
        unpacked = os.path.join(work, "unpacked")
        with zipfile.ZipFile(archive) as z:
            names = {n[len(TOP) + 1:] for n in z.namelist() if not n.endswith("/")}
            if any(not n.startswith(TOP + "/") for n in z.namelist()):
                failures.append("not everything is under %s/" % TOP)
            z.extractall(unpacked)
        root = os.path.join(unpacked, TOP)
        if names != FILES:
            failures.append("files: missing %s, extra %s" % (sorted(FILES - names), sorted(names - FILES)))

        expected_exports = jni_names(os.path.join(root, "java", "vurnmsb.jar"))
        for folder, build in builds.items():
            dll = os.path.join(root, folder, "vurnmsb_library.dll")
            if not os.path.exists(dll):
                continue
            with open(dll, "rb") as a, open(os.path.join(build, "bin", "vurnmsb_library.dll"), "rb") as b:
                if a.read() != b.read():
                    failures.append("%s: the DLL is not the one built in %s" % (folder, build))
            pe = pe_file.PeFile(dll)
            if pe.machine != MACHINES[folder]:
                failures.append("%s: a DLL for machine 0x%x" % (folder, pe.machine))
            if pe.product_version() != "1.2.0.0":
                failures.append("%s: product version %s" % (folder, pe.product_version()))
            if len(expected_exports[folder]) != 3 or not expected_exports[folder] <= set(pe.exports()):
                failures.append("%s: the jar's native methods %s are not all exported"
                                % (folder, sorted(expected_exports[folder])))
            for finding in secrets_findings(dll, build):
                failures.append("%s: %s" % (folder, finding))
            definition = os.path.join(root, folder, "vurnmsb_library.def")
            if os.path.exists(definition):
                plain = set(pe.exports()) - expected_exports[folder]
                if sorted(def_exports(definition)) != sorted(plain):
                    failures.append("%s: the .def file names %s, the DLL's plain exports are %s"
                                    % (folder, def_exports(definition), sorted(plain)))

        with open(os.path.join(root, "INSTALL.txt"), "rb") as fh:
            notes = fh.read().decode("ascii")
        for needed in ("1.2.0.0", "x86\\vurnmsb_library.dll", "x64\\vurnmsb_library.dll", "java.library.path",
                       "Windows XP SP3", "__cdecl", "lib /def:vurnmsb_library.def /machine:x86",
                       "lib /def:vurnmsb_library.def /machine:x64", "PegaSolicitacao", "PegaConfirmacao"):
            if needed not in notes:
                failures.append("INSTALL.txt does not say %r" % needed)
        if "@" in notes or "\r\n" not in notes:
            failures.append("INSTALL.txt is not filled in or not in Windows line ends")

        # A host built from the package alone, run beside its DLL.
        for folder, build in builds.items():
            host = os.path.join(root, folder, "c_host.exe")
            built = subprocess.run([c_compiler(build), "-o", host, os.path.join(HERE, "c_host.c"),
                                    "-I", os.path.join(root, "include"),
                                    os.path.join(root, folder, "libvurnmsb_library.dll.a")],
                                   capture_output=True, text=True)
            if built.returncode != 0:
                failures.append("%s: the C host does not build from the package: %s" % (folder, built.stderr[-800:]))
                continue
            run_host(folder, emulator, host, vurn, failures, "from the package")

            # An import library as lib /def: makes it, in the short import
            # format of Microsoft's tools, and the same host linked with it.
            library = os.path.join(root, folder, "vurnmsb_library.lib")
            dlltool = shutil.which("llvm-dlltool")
            if not dlltool:
                failures.append("llvm-dlltool is missing (scripts/bootstrap installs llvm)")
                continue
            made = subprocess.run([dlltool, "-m", DLLTOOL_MACHINES[folder], "-d",
                                   os.path.join(root, folder, "vurnmsb_library.def"), "-l", library],
                                  capture_output=True, text=True)
            host = os.path.join(root, folder, "c_host_lib.exe")
            built = made.returncode == 0 and subprocess.run(
                [c_compiler(build), "-o", host, os.path.join(HERE, "c_host.c"), "-I", os.path.join(root, "include"),
                 library], capture_output=True, text=True)
            if not built or built.returncode != 0:
                failures.append("%s: no C host with an import library from the .def file: %s"
                                % (folder, (made.stderr + (built.stderr if built else ""))[-800:]))
            else:
                run_host(folder, emulator, host, vurn, failures, "linked with the .def file's import library")

        # A host whose default convention is stdcall still calls cdecl.
        checked = subprocess.run([c_compiler(win32), "-mrtd", "-Werror", "-fsyntax-only", "-I",
                                  os.path.join(root, "include"), os.path.join(HERE, "c_host_convention.c")],
                                 capture_output=True, text=True)
        if checked.returncode != 0:
            failures.append("the header does not declare __cdecl: %s" % checked.stderr[-800:])
        # The same as Microsoft's compiler reads it (clang in its cl mode,
        # /Gz: stdcall by default), for both machines, as C and as C++.
        clang = shutil.which("clang")
        if not clang:
            failures.append("clang is missing (scripts/bootstrap installs it)")
        else:
            for target in ("i686-pc-windows-msvc", "x86_64-pc-windows-msvc"):
                for language in ("/TC", "/TP"):
                    checked = subprocess.run([clang, "--driver-mode=cl", "--target=" + target, "/Gz", "/WX", "/Zs",
                                              language, "/I", os.path.join(root, "include"),
                                              # Paths start with '/', as cl's options do.
                                              "--", os.path.join(HERE, "c_host_convention.c")],
                                             capture_output=True, text=True)
                    if checked.returncode != 0:
                        failures.append("the header under cl %s %s /Gz: %s"
                                        % (target, language, (checked.stdout + checked.stderr)[-800:]))
    for failure in failures:
        print("FAIL: " + failure)
    print("package checked, %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
