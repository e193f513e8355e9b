#!/usr/bin/env python3
"""Fails when any setting's value stands in a binary as one contiguous value.

Text settings are looked for as text; the marker and the initialisation
vector as their bytes; the mixing constant as its bytes in both orders and as
its text. Values are never printed, only the names of settings found.
"""
import sys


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


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: scan_secrets.py SETTINGS BINARY...\n")
        return 2
    values = settings(sys.argv[1])
    if len(values) != 9:
        sys.stderr.write("scan_secrets: expected 9 settings, found %d\n" % len(values))
        return 2
    found = 0
    for binary in sys.argv[2:]:
        data = open(binary, "rb").read()
        for name, needle in needles(values):
            if needle in data:
                print("%s: the value of setting '%s' stands in it" % (binary, name))
                found += 1
    if found:
        return 1
    print("no setting found in %s" % ", ".join(sys.argv[2:]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
