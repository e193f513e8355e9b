#!/usr/bin/env python3
"""The Java opener qvo.vurn.server.ReportOpener in the machine's JVM, against
vurn open: reports that vurn makes (through the built library: the host's on
a simulated station, or the 32-bit DLL under Wine), crafted texts and broken
reports among them, opened by both; every line of the Java main's output
must equal, once parsed, the line vurn open --batch prints for it, and have
the status the report was made for. With --vectors, the Java main also opens
the checked-in test vectors to their expected objects.

usage: check_report_opener.py --jar JAR --vurn VURN [--emulator PROGRAM]
                              --settings FILE [--api-test SOURCE] [--vectors FILE] [--doc PAGE]
"""
import argparse
import json
import re
import os
import subprocess
import sys
import tempfile

# The first texts: a request that tries to pass for the report's tail, the
# separators of pairs and of the host record, and "Ação é" as a Western
# station holds it (Windows-1252).
ACAO = "A\u00e7\u00e3o \u00e9"
REQUESTS = [
    ["x|32=0||2=E9.9.9.9|56=1|60=AAAA", "5", "", "678", "9"],
    ["a=b|c;d", "|", "=", ";", ""],
    [ACAO, "", "", "", ""],
    ["", "a", "", "", ""],
]


def run(cmd, stdin_path=None, env=None):
    # Files rather than pipes: under Wine the server started by the first
    # process would hold a pipe open until it quits.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        with open(stdin_path or os.devnull, "rb") as inp:
            done = subprocess.run(cmd, stdin=inp, stdout=out, stderr=err, timeout=300, env=env)
        out.seek(0)
        err.seek(0)
        return done.returncode, out.read(), err.read()


def check_companion_jars(jar):
    """The sources jar holds the source of every class of the jar, the
    Javadoc jar a page for every public class."""
    import zipfile
    base = jar[:-len(".jar")]
    try:
        with zipfile.ZipFile(jar) as z:
            classes = {n[:-len(".class")] for n in z.namelist() if n.endswith(".class") and "$" not in n}
        with zipfile.ZipFile(base + "-sources.jar") as z:
            sources = {n[:-len(".java")] for n in z.namelist() if n.endswith(".java")}
        with zipfile.ZipFile(base + "-javadoc.jar") as z:
            pages = set(z.namelist())
    except (OSError, zipfile.BadZipFile) as e:
        return ["the jars beside %s: %s" % (jar, e)]
    failures = ["%s has no source in the sources jar" % c for c in sorted(classes - sources)]
    for public in ("OpenStatus", "OpenedReport", "ReportOpener", "ServerSettings"):
        if "qvo/vurn/server/%s.html" % public not in pages:
            failures.append("the Javadoc jar has no page for %s" % public)
    if "index.html" not in pages:
        failures.append("the Javadoc jar has no index.html")
    return failures


def check_doc_example(page, jar, vectors_path, folder):
    """The Java example of the format page, compiled against the jar, on the
    test vectors: "opened", the station key and the host path for those that
    open, the status for the others."""
    with open(page, encoding="utf-8") as fh:
        text = fh.read()
    found = re.search(r"### The Java opener\n.*?```java\n(.*?)```", text, re.S)
    if not found:
        return ["the format page has no Java example"]
    source_dir = os.path.join(folder, "example")
    os.makedirs(source_dir)
    name = re.search(r"public class (\w+)", found.group(1)).group(1)
    with open(os.path.join(source_dir, name + ".java"), "w", encoding="utf-8") as fh:
        fh.write(found.group(1))
    code, out, err = run(["javac", "-Xlint:all", "-Werror", "-cp", jar, "-d", source_dir,
                          os.path.join(source_dir, name + ".java")])
    if code != 0:
        return ["the page's Java example does not compile: %s" % err.decode("latin-1")]
    with open(vectors_path, encoding="utf-8") as fh:
        vectors = json.load(fh)["vectors"]
    # Lines the example reads with readAllLines: none holding CR, VT or FF.
    chosen = [v for v in vectors if v["report"] and not re.search(r"[\r\x0b\x0c]", v["report"])]
    reports = os.path.join(source_dir, "reports.txt")
    with open(reports, "wb") as fh:
        fh.write(b"".join(v["report"].encode("latin-1") + b"\n" for v in chosen))
    settings = os.path.join(os.path.dirname(vectors_path), "server.keys")
    code, out, err = run(["java", "-cp", jar + os.pathsep + source_dir, name, settings, reports])
    lines = out.decode("utf-8").splitlines()
    want = []
    for v in chosen:
        e = v["expected"]
        if e["status"] == "opened":
            want.append("opened %s %s" % (e["fields"]["1"], e["host_record"]["K"]))
        else:
            want.append("%s %s" % (e["status"], e["error"]))
    if code != 0 or lines != want:
        wrong = [(w, g) for w, g in zip(want, lines) if w != g][:3]
        return ["the page's Java example: exit %d, %d lines for %d, first differences %s" % (
            code, len(lines), len(want), wrong)]
    return []


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--jar", required=True)
    p.add_argument("--vurn", required=True)
    p.add_argument("--emulator", default="")
    p.add_argument("--settings", required=True)
    p.add_argument("--api-test")
    p.add_argument("--vectors")
    p.add_argument("--doc", help="the format page, whose Java example is compiled and run on the vectors")
    a = p.parse_args()
    windows = a.vurn.lower().endswith(".exe")
    emulator = [a.emulator] if a.emulator else []
    # Under Wine the C.UTF-8 locale gives the station the Western code page.
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")

    def native(path):
        return "Z:" + path.replace("/", "\\") if windows else path

    def vurn(*args, stdin_path=None):
        return run(emulator + [a.vurn] + list(args), stdin_path, env)

    def argument(text):
        # Under Wine, arguments reach the station in its ANSI code page; on
        # the host they are bytes already.
        return text if windows else text.encode("cp1252")

    failures = []
    # (report, status it was made for, first text's bytes or None)
    cases = []
    code, out, err = vurn("identify")
    if code != 0:
        raise SystemExit("vurn identify: %s" % err.decode("latin-1").strip())
    good = out.decode("latin-1").strip()
    cases.append((good, "opened", None))
    for texts in REQUESTS:
        code, out, err = vurn("request", *[argument(t) for t in texts])
        if code != 0:
            raise SystemExit("vurn request: %s" % err.decode("latin-1").strip())
        cases.append((out.decode("latin-1").strip(), "opened", texts[0].encode("cp1252") if texts[0] else None))
    cases += [
        (good[:8], "truncated", None),
        (good[: len(good) // 8 * 4], "truncated", None),
        (good + "AAAA", "not_a_report", None),
        ("this is not a report", "not_a_report", None),
        ("", "not_a_report", None),
    ]

    with tempfile.TemporaryDirectory() as folder:
        batch = os.path.join(folder, "reports.txt")
        with open(batch, "wb") as fh:
            fh.write(b"".join(r.encode("latin-1") + b"\n" for r, _, _ in cases))
        for options in ([], ["--code-page", "1251"], ["--bytes"]):
            code, out, err = vurn("open", "--batch", "--settings", native(a.settings), *options, native(batch))
            native_lines = [json.loads(l) for l in out.decode("utf-8").splitlines()]
            jcode, jout, jerr = run(["java", "-jar", a.jar, "--settings", a.settings] + options, batch)
            java_lines = [json.loads(l) for l in jout.decode("utf-8").splitlines()]
            if len(native_lines) != len(cases) or len(java_lines) != len(cases):
                failures.append("%s: %d lines from vurn, %d from Java for %d reports (%s)" % (
                    options, len(native_lines), len(java_lines), len(cases), jerr.decode("latin-1").strip()))
                continue
            if code != 1 or jcode != 1:
                failures.append("%s: exit status %d from vurn, %d from Java, expected 1" % (options, code, jcode))
            for (report, status, first), n, j in zip(cases, native_lines, java_lines):
                if n != j:
                    failures.append("%s: Java and vurn differ for %r:\n  java: %s\n  vurn: %s" % (
                        options, report[:40], j, n))
                if j["status"] != status:
                    failures.append("%s: %r opened as %s, made to be %s" % (options, report[:40], j["status"], status))
                if options == ["--bytes"] and first is not None and j["request"].get("8") != first.hex():
                    failures.append("first text %r came back as %s" % (first, j["request"].get("8")))
                if options == [] and first is not None and j["request"].get("8") != first.decode("cp1252"):
                    failures.append("first text %r is shown as %r" % (first, j["request"].get("8")))

        if a.vectors:
            with open(a.vectors, encoding="utf-8") as fh:
                vectors = json.load(fh)["vectors"]
            vfile = os.path.join(folder, "vectors.txt")
            with open(vfile, "wb") as fh:
                fh.write(b"".join(v["report"].encode("latin-1") + b"\n" for v in vectors))
            settings = os.path.join(os.path.dirname(a.vectors), "server.keys")
            openers = {
                "Java": run(["java", "-jar", a.jar, "--settings", settings], vfile),
                "vurn open": vurn("open", "--batch", "--settings", native(settings), native(vfile)),
            }
            for who, (_, out, _) in openers.items():
                lines = [json.loads(l) for l in out.decode("utf-8").splitlines()]
                if len(lines) != len(vectors):
                    failures.append("vectors: %s gives %d lines for %d vectors" % (who, len(lines), len(vectors)))
                for v, j in zip(vectors, lines):
                    if j != v["expected"]:
                        failures.append("vector %s: %s gives %s" % (v["name"], who, j))

        # The command line's own contract: --help, --, a failed write.
        code, out, err = run(["java", "-jar", a.jar, "--help"])
        if code != 0 or b"usage: java -jar vurn-server.jar" not in out:
            failures.append("--help: exit %d, %r" % (code, out[:80]))
        code, out, err = run(["java", "-jar", a.jar, "--settings", a.settings, "--", batch])
        if code != 1 or len(out.splitlines()) != len(cases):
            failures.append("-- FILE: exit %d, %d lines for %d reports" % (code, len(out.splitlines()), len(cases)))
        code, out, err = run(["java", "-jar", a.jar, "--settings", a.settings, "-\x1b[2J"])
        if code != 2 or b"\x1b" in err or b"\\x1b[2J" not in err:
            failures.append("an unknown option: exit %d, %r" % (code, err))
        goods = os.path.join(folder, "goods.txt")
        with open(goods, "wb") as fh:
            fh.write((good + "\n").encode() * 2000)
        with open("/dev/full", "wb") as full, open(goods, "rb") as inp:
            code = subprocess.run(["java", "-jar", a.jar, "--settings", a.settings], stdin=inp, stdout=full,
                                  stderr=subprocess.DEVNULL, timeout=300).returncode
        if code != 3:
            failures.append("the Java opener > /dev/full: exit %d, expected 3" % code)
        reader, writer = os.pipe()
        os.close(reader)
        with open(goods, "rb") as inp:
            code = subprocess.run(["java", "-jar", a.jar, "--settings", a.settings], stdin=inp, stdout=writer,
                                  stderr=subprocess.DEVNULL, timeout=300).returncode
        os.close(writer)
        if code != 3:
            failures.append("the Java opener into a closed pipe: exit %d, expected 3" % code)

        if a.doc:
            failures += check_doc_example(a.doc, a.jar, a.vectors, folder)
            failures += check_companion_jars(a.jar)

        if a.api_test:
            classes = os.path.join(folder, "classes")
            code, out, err = run(["javac", "-d", classes, "-cp", a.jar, a.api_test])
            if code != 0:
                raise SystemExit("javac: %s" % err.decode("latin-1"))
            lines = os.path.join(folder, "api.txt")
            with open(lines, "wb") as fh:
                for report, status, first in cases:
                    if report:
                        fh.write(("%s %s %s\n" % (status, first.hex() if first else "-", report)).encode("latin-1"))
            code, out, err = run(["java", "-cp", classes + os.pathsep + a.jar, "ReportOpenerTest", a.settings], lines)
            sys.stdout.write(out.decode("latin-1"))
            if code != 0:
                failures.append("the Java interface test failed")

    for f in failures:
        print(f)
    print("%d reports opened by both, %d failures" % (len(cases), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
