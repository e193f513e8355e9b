#!/usr/bin/env python3
"""The station's build needs all nine settings; only the two values that
travel inside pair texts (the DNA password, the envelope key suffix) refuse
the characters | = ; and every other key may hold them.

usage: check_gen_settings.py GEN_SETTINGS DEVELOPMENT_SETTINGS"""
import os
import re
import subprocess
import sys
import tempfile


def main():
    gen, development = sys.argv[1], sys.argv[2]
    with open(development, encoding="ascii") as fh:
        base = fh.read()

    def with_value(name, value):
        return re.sub(r"(?m)^%s\s*=.*$" % name, "%s = %s" % (name, value), base)

    cases = [
        ("the development file", base, True),
        ("a report key with ; | =", with_value("report_key", "a;v|M=r"), True),
        ("a host key with ; | =", with_value("host_key", ";=|_"), True),
        ("a registry cache key with ; | =", with_value("registry_cache_key", "hh3k;ntU=Iwl|"), True),
        ("a DNA password with ;", with_value("dna_password", "Lvk48;TGRu3"), False),
        ("a DNA password with |", with_value("dna_password", "Lvk48|TGRu3"), False),
        ("an envelope key suffix with =", with_value("envelope_key_suffix", "Dhi=i_B"), False),
        ("a report key of 6 characters", with_value("report_key", "a-vqMO"), False),
        ("a report key with a tab", with_value("report_key", "a-v\tMOr"), False),
        ("no station mixing constant", re.sub(r"(?m)^station_mixing_constant.*$", "", base), False),
        ("no DNA password", re.sub(r"(?m)^dna_password.*$", "", base), False),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for what, text, accepted in cases:
            keys = os.path.join(folder, "s.keys")
            with open(keys, "w", encoding="ascii") as fh:
                fh.write(text)
            done = subprocess.run([sys.executable, gen, keys, os.path.join(folder, "s.cpp")],
                                  capture_output=True, text=True)
            if (done.returncode == 0) != accepted:
                print("%s: %s" % (what, "refused" if accepted else "accepted"))
                failures += 1
            # Never a value in a message.
            for line in text.splitlines():
                value = line.split("=", 1)[1].strip() if "=" in line and not line.startswith("#") else ""
                if len(value) >= 4 and value in done.stderr:
                    print("%s: a value shows in the message" % what)
                    failures += 1
    print("%d cases, %d failed" % (len(cases), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
