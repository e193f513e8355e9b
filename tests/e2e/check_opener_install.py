#!/usr/bin/env python3
"""Installs the opener component of a build into a temporary prefix and
builds the worked example of the docs (docs/examples/opener) from the
installed files alone, once with CMake (find_package, vurn::opener) and once
with pkg-config, then opens the test vectors with both programs and with the
installed vurn, and compares with the vectors' expected values.

Also: the component holds exactly the opener's files (nothing of the
station), and an install that names no prefix stops and writes nothing.

usage: check_opener_install.py CMAKE GENERATOR CXX BUILD SOURCE
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CMAKE_DIR = "lib/cmake/vurn_opener"
EXPECTED = {
    "bin/vurn",
    "include/vurn_report_opener.h",
    "lib/libvurn_opener.a",
    "lib/pkgconfig/vurn_opener.pc",
    CMAKE_DIR + "/vurn_opener-config.cmake",
    CMAKE_DIR + "/vurn_opener-config-version.cmake",
    CMAKE_DIR + "/vurn_opener-targets.cmake",
}
# The export set's per-configuration file, named after the build type.
PER_CONFIGURATION = re.compile(re.escape(CMAKE_DIR) + r"/vurn_opener-targets-[a-z]+\.cmake$")


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def installed_files(prefix):
    out = set()
    for folder, _, files in os.walk(prefix):
        for name in files:
            out.add(os.path.relpath(os.path.join(folder, name), prefix).replace(os.sep, "/"))
    return out


def compare(what, vectors, lines, expect_line):
    """Failures of a program's output against the vectors, line by line."""
    if len(lines) != len(vectors):
        return ["%s: %d lines for %d reports" % (what, len(lines), len(vectors))]
    failures = []
    for vector, line in zip(vectors, lines):
        problem = expect_line(vector["expected"], line)
        if problem:
            failures.append("%s, %s: %s" % (what, vector["name"], problem))
    return failures


def same_json(expected, line):
    try:
        got = json.loads(line)
    except ValueError:
        return "not JSON: %r" % line[:120]
    if got.get("status") != expected["status"]:
        return "status %s, expected %s" % (got.get("status"), expected["status"])
    # The field named by field_not_in_form and every message are the
    # opener's own words; the values must be the vector's.
    for key in ("fields", "request", "host_record", "checks"):
        if got.get(key) != expected.get(key):
            return "%s differ" % key
    return None


def same_summary(expected, line):
    if expected["status"] == "opened":
        want = "opened %s %s" % (expected["fields"].get("1", "-"), expected["host_record"]["I"])
        return None if line == want else "%r, expected %r" % (line, want)
    want = "rejected %s: " % expected["status"]
    return None if line.startswith(want) and len(line) > len(want) else "%r, expected %r..." % (line, want)


def main():
    cmake, generator, cxx, build, source = sys.argv[1:]
    vectors_file = os.path.join(source, "docs", "test-vectors", "vectors.json")
    settings = os.path.join(source, "docs", "test-vectors", "server.keys")
    with open(vectors_file) as fh:
        vectors = json.load(fh)["vectors"]
    reports = "".join(v["report"] + "\n" for v in vectors)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        # No prefix: the install stops before it writes anything (DESTDIR
        # keeps even a wrong install inside this folder).
        stage = os.path.join(work, "stage")
        env = dict(os.environ, DESTDIR=stage)
        unnamed = run([cmake, "--install", build, "--component", "opener"], env=env)
        if unnamed.returncode == 0 or "--prefix" not in unnamed.stdout + unnamed.stderr:
            failures.append("an install without --prefix did not stop with the advice to name one")
        if os.path.exists(stage):
            failures.append("an install without --prefix wrote %s" % sorted(installed_files(stage))[:5])

        prefix = os.path.join(work, "prefix with blank")
        done = run([cmake, "--install", build, "--component", "opener", "--prefix", prefix])
        if done.returncode != 0:
            print("FAIL: the opener component does not install: %s" % (done.stdout + done.stderr)[-1500:])
            return 1
        files = installed_files(prefix)
        missing = EXPECTED - files
        extra = {f for f in files - EXPECTED if not PER_CONFIGURATION.match(f)}
        if missing or extra or not any(PER_CONFIGURATION.match(f) for f in files):
            failures.append("installed files: missing %s, extra %s" % (sorted(missing), sorted(extra)))

        # The example, copied away from the source tree: it sees only the prefix.
        example = os.path.join(work, "example")
        shutil.copytree(os.path.join(source, "docs", "examples", "opener"), example)
        programs = {}
        cmake_build = os.path.join(work, "example-cmake")
        configured = run([cmake, "-S", example, "-B", cmake_build, "-G", generator, "-DCMAKE_CXX_COMPILER=" + cxx,
                          "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_BUILD_TYPE=Release"])
        built = configured.returncode == 0 and run([cmake, "--build", cmake_build])
        if not built or built.returncode != 0:
            failures.append("the example does not build with CMake: %s"
                            % (configured.stdout + configured.stderr + (built.stdout + built.stderr if built else ""))[-1500:])
        else:
            with open(os.path.join(cmake_build, "CMakeCache.txt")) as fh:
                found = re.search(r"^vurn_opener_DIR:PATH=(.*)$", fh.read(), re.MULTILINE)
            if not found or os.path.realpath(found.group(1)) != os.path.realpath(os.path.join(prefix, CMAKE_DIR)):
                failures.append("CMake found the opener elsewhere: %s" % (found.group(1) if found else None))
            programs["CMake build"] = os.path.join(cmake_build, "open_reports")

        pc_env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "vurn_opener"], env=pc_env)
        program = os.path.join(work, "open_reports_pc")
        if flags.returncode != 0:
            failures.append("pkg-config does not know vurn_opener: %s" % flags.stderr.strip())
        else:
            # pkg-config quotes the blank in the prefix with a backslash.
            args = [a.replace("\\ ", " ") for a in re.findall(r"(?:\\ |\S)+", flags.stdout)]
            if not any(a.startswith("-I") and os.path.realpath(a[2:]) == os.path.realpath(os.path.join(prefix, "include"))
                       for a in args):
                failures.append("pkg-config's flags do not name the prefix: %s" % flags.stdout.strip())
            compiled = run([cxx, "-o", program, os.path.join(example, "open_reports.cpp")] + args)
            if compiled.returncode != 0:
                failures.append("the example does not build with pkg-config: %s" % compiled.stderr[-1500:])
            else:
                programs["pkg-config build"] = program

        for what, path in programs.items():
            for mode, expect in ((["--json"], same_json), ([], same_summary)):
                ran = run([path] + mode + [settings], input=reports)
                if ran.returncode != 1:  # the broken vectors do not open
                    failures.append("%s %s: exit %d, expected 1: %s" % (what, mode, ran.returncode, ran.stderr[-300:]))
                failures += compare("%s %s" % (what, " ".join(mode) or "summary"), vectors,
                                    ran.stdout.splitlines(), expect)

        ran = run([os.path.join(prefix, "bin", "vurn"), "open", "--batch", "--settings", settings], input=reports)
        failures += compare("installed vurn open --batch", vectors, ran.stdout.splitlines(), same_json)

    for failure in failures:
        print("FAIL: " + failure)
    print("opener component checked with %d vectors, %d failures" % (len(vectors), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
