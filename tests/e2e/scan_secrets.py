#!/usr/bin/env python3
"""Fails when any setting's value stands in a binary as one contiguous value,
and, for binaries that ship, when one keeps what names the code.

Text settings are looked for as text; the marker and the initialisation
vector as their bytes; the mixing constant as its bytes in both orders and as
its text. Values are never printed, only the names of settings found.

With --accessors FILE (the settings header, the generated settings code) the
names of the functions declared or defined there must not stand in a
binary either: a symbol table would name each of them. With --stripped each
binary must be a PE file without COFF symbols and without debug sections
(DWARF, CodeView or STABS); a string table may remain only for the long
names of its sections.

usage: scan_secrets.py SETTINGS [--stripped] [--accessors FILE]... BINARY...
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_file  # noqa: E402

SETTING_COUNT = 9
DEBUG_SECTION = re.compile(r"^(\.debug|\.zdebug|\.stab)")


def settings(path):
    out = {}
    with open(path, encoding="ascii") as fh:
        for line in fh:
            line = line.strip()
            if not line or line.startswith("#") or "=" not in line:
                continue
            name, value = line.split("=", 1)
            out[name.strip()] = value.strip()
    return out


def needles(values):
    for name, value in values.items():
        if name in ("seal_marker", "seal_iv"):
            yield name, bytes.fromhex(value)
            yield name, value.encode()
        elif name == "station_mixing_constant":
            number = int(value, 16)
            yield name, number.to_bytes(4, "little")
            yield name, number.to_bytes(4, "big")
            yield name, value.encode()
            yield name, value[2:].encode()
        else:
            yield name, value.encode()


def accessor_names(path):
    """The names of the functions that a settings header declares or the
    generated settings code defines: NAME(...) followed by ';' or '{' at
    namespace level, so that a new setting is covered without a list."""
    with open(path, encoding="ascii") as fh:
        text = re.sub(r"//[^\n]*", "", fh.read())
    return set(re.findall(r"^(?:\[\[\w+\]\]\s*)?[A-Za-z_][\w:<>* ]*?\b([A-Za-z_]\w*)\s*\([^;{}]*\)\s*"
                          r"(?:const\s*)?(?:noexcept\s*)?[;{]", text, re.MULTILINE))


def value_findings(data, values):
    return sorted({"the value of setting '%s' stands in it" % name for name, needle in needles(values)
                   if needle in data})


def name_findings(data, names):
    return ["the name of settings accessor %s stands in it" % name for name in sorted(names)
            if name.encode() in data]


def stripped_findings(path):
    """What keeps a PE file from shipping: symbols, a string table holding
    more than section names, debug sections."""
    try:
        pe = pe_file.PeFile(path)
    except (ValueError, IndexError) as e:
        return ["not a PE file (%s)" % e]
    out = []
    if pe.symbol_count:
        out.append("it has a COFF symbol table of %d symbols" % pe.symbol_count)
    else:
        strings = [s.decode("latin-1") for s in pe.string_table().split(b"\0") if s]
        others = [s for s in strings if s not in pe.section_names]
        if others:
            out.append("its string table holds %d names that are no section's" % len(others))
    debug = [name for name in pe.section_names if DEBUG_SECTION.match(name)]
    if debug:
        out.append("it has debug sections: %s" % ", ".join(debug))
    return out


def findings(path, values, names=(), stripped=False):
    with open(path, "rb") as fh:
        data = fh.read()
    out = value_findings(data, values) + name_findings(data, names)
    if stripped:
        out += stripped_findings(path)
    return out


def main(argv):
    args = list(argv)
    stripped = "--stripped" in args
    args = [a for a in args if a != "--stripped"]
    names = set()
    while "--accessors" in args:
        at = args.index("--accessors")
        if at + 1 >= len(args):
            break
        found = accessor_names(args[at + 1])
        if not found:
            sys.stderr.write("scan_secrets: no accessor in %s\n" % args[at + 1])
            return 2
        names |= found
        del args[at:at + 2]
    if len(args) < 2 or any(a.startswith("--") for a in args):
        sys.stderr.write(__doc__.split("usage: ")[1])
        return 2
    values = settings(args[0])
    if len(values) != SETTING_COUNT:
        sys.stderr.write("scan_secrets: expected %d settings, found %d\n" % (SETTING_COUNT, len(values)))
        return 2
    failed = 0
    for binary in args[1:]:
        found = findings(binary, values, names, stripped)
        for finding in found:
            print("%s: %s" % (binary, finding))
        failed += bool(found)
    if failed:
        return 1
    print("no setting%s found in %s" % (", accessor name, symbol or debug section" if stripped else "",
                                        ", ".join(args[1:])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
