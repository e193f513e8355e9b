#!/usr/bin/env python3
"""A third opener, written from docs/report-format.md alone and sharing no
code with the library or with the Java opener: its checksum table is built
here, its Blowfish from the hexadecimal digits of pi that it computes itself.

It opens every test vector (docs/test-vectors/vectors.json) and compares
status, fields, request pairs, host record and checks with the expected
objects, and it recomputes every checksum vector that the format page lists
in its tables (rows of the form | `text` | `HEX` | signed |).

usage: third_opener.py DOCS_FOLDER"""
import base64
import json
import os
import re
import sys

# ---------------------------------------------------------------- checksum


def checksum_table():
    # Entry n is the reflected reduction of n + 1: the standard table moved
    # down by one place, entry 255 the reduction of 256.
    table = []
    for n in range(256):
        v = n + 1
        for _ in range(8):
            v = (v >> 1) ^ 0xEDB88320 if v & 1 else v >> 1
        table.append(v)
    return table


TABLE = checksum_table()


def checksum(data):
    if not data:
        return 0xFFFFFFFF
    crc = 0xFFFFFFFF
    for b in data:
        crc = (crc >> 8) ^ TABLE[(b ^ crc) & 0xFF]
    return crc ^ 0xFFFFFFFF


def signed(v):
    return v - (1 << 32) if v & 0x80000000 else v


# ---------------------------------------------------------------- Blowfish


def pi_hex_digits(count):
    """The first count hexadecimal digits of pi after the point (Machin)."""
    bits = 4 * count + 64
    one = 1 << bits

    def arctan_inverse(x):
        total, term, k, sign = 0, one // x, 1, 1
        x2 = x * x
        while term:
            total += sign * (term // k)
            term //= x2
            k += 2
            sign = -sign
        return total

    pi = 16 * arctan_inverse(5) - 4 * arctan_inverse(239)
    fraction = pi - (3 << bits)
    return fraction >> (bits - 4 * count)


class Blowfish:
    WORDS = None

    def __init__(self, key):
        if Blowfish.WORDS is None:
            digits = pi_hex_digits(8 * (18 + 1024))
            words = []
            for i in range(18 + 1024):
                words.append((digits >> (32 * (18 + 1024 - 1 - i))) & 0xFFFFFFFF)
            Blowfish.WORDS = words
        self.p = Blowfish.WORDS[:18]
        self.s = [Blowfish.WORDS[18 + 256 * i:18 + 256 * (i + 1)] for i in range(4)]
        for i in range(18):
            word = 0
            for j in range(4):
                word = (word << 8) | key[(4 * i + j) % len(key)]
            self.p[i] ^= word
        left = right = 0
        for i in range(0, 18, 2):
            left, right = self.encrypt(left, right)
            self.p[i], self.p[i + 1] = left, right
        for box in self.s:
            for i in range(0, 256, 2):
                left, right = self.encrypt(left, right)
                box[i], box[i + 1] = left, right

    def f(self, x):
        s = self.s
        return ((((s[0][x >> 24] + s[1][(x >> 16) & 255]) & 0xFFFFFFFF) ^ s[2][(x >> 8) & 255]) + s[3][x & 255]) \
            & 0xFFFFFFFF

    def encrypt(self, left, right):
        for i in range(16):
            left ^= self.p[i]
            right ^= self.f(left)
            left, right = right, left
        left, right = right, left
        right ^= self.p[16]
        left ^= self.p[17]
        return left, right

    def cfb64_decrypt(self, data, iv):
        """Cipher feedback over whole 8-byte blocks, the register starting at
        the IV and the position at 0."""
        out = bytearray()
        register = bytes(iv)
        for start in range(0, len(data), 8):
            left, right = self.encrypt(int.from_bytes(register[:4], "big"), int.from_bytes(register[4:], "big"))
            stream = left.to_bytes(4, "big") + right.to_bytes(4, "big")
            block = data[start:start + 8]
            out += bytes(a ^ b for a, b in zip(block, stream))
            register = block if len(block) == 8 else register
        return bytes(out)


# ---------------------------------------------------------------- opening

ALPHABET = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
FIELD_ORDER = ["1", "28", "3", "50", "2", "56", "36", "35", "41", "42", "43", "44", "45", "46", "47", "60"]
NUMBER = rb"(0|-?[1-9][0-9]*)"
FORMS = {
    "1": rb"[0-9A-F]{8}", "28": rb"0|[0-9A-F]{8}", "3": rb"30", "2": rb"E[0-9.]*", "56": rb"[0148]",
    "36": rb".*", "35": rb"(%s\.){7}%s" % (NUMBER, NUMBER), "60": rb".+",
    "41": rb"00([0-9A-F]{16})?", "42": rb"01([0-9A-F]{16})?", "43": rb"02([0-9A-F]{16})?",
    "44": rb"03([0-9A-F]{16})?", "45": rb"04([0-9A-F]{8})?", "46": rb"05([0-9A-F]{8})?", "47": rb"06([0-9A-F]{8})?",
}


class Opener:
    def __init__(self, settings):
        self.marker = bytes.fromhex(settings["seal_marker"])
        self.iv = bytes.fromhex(settings["seal_iv"])
        self.report = Blowfish(settings["report_key"].encode("ascii"))
        self.host = Blowfish(settings["host_key"].encode("ascii"))

    def unseal(self, text, cipher):
        """(outcome, plaintext): 'opened', 'cut' or 'no'."""
        pads = len(text) - len(text.rstrip(b"="))
        if pads > 2 or any(c not in ALPHABET for c in text[:len(text) - pads]):
            return "no", None
        whole = len(text) - len(text) % 4
        try:
            block = base64.b64decode(text[:whole], validate=True)
        except ValueError:
            return "no", None
        if len(block) < 4:
            return "no", None
        plain = cipher.cfb64_decrypt(block, self.iv)
        if plain[:4] != self.marker:
            return "no", None
        end = plain.find(b"\0", 4)
        if end < 0:
            return "cut", None
        if end != len(plain) - 1 or whole != len(text):
            return "no", None
        return "opened", plain[4:end]

    def open(self, report):
        result = {"status": None, "fields": {}, "request": {}, "host_record": None, "checks": None}
        outcome, plain = self.unseal(report.replace(b";", b"/"), self.report)
        if outcome != "opened":
            result["status"] = "truncated" if outcome == "cut" else "not_a_report"
            return result
        if not plain.startswith(b"3|"):
            result["status"] = "field_not_in_form"
            return result
        fields, request = {}, {}
        rest = plain[2:]
        close = plain.rfind(b"|32=0||2=")
        while rest:
            key, _, after = rest.partition(b"=")
            if key == b"50":
                # Field 50 ends at the last "|32=0||2=".
                cut = close - (len(plain) - len(after)) + 6
                body, rest = after[:cut], after[cut + 1:]
                fields["50"] = body
                pairs = body[:-1]
                request["6"], pairs = pairs.split(b"|", 1)[0][2:], pairs.split(b"|", 1)[1]
                request["7"], pairs = b"0", pairs[4:]
                if pairs != b"32=0":
                    request["8"] = pairs[2:-5]
                request["32"] = b"0"
                continue
            value, _, rest = after.partition(b"|")
            fields[key.decode("ascii")] = value
        order = [k for k in FIELD_ORDER if k in fields]
        in_form = all(re.fullmatch(FORMS[k], v, re.S) for k, v in fields.items() if k in FORMS)
        if list(fields) != order or "3" not in fields or "2" not in fields or not in_form:
            result["status"] = "field_not_in_form"
            return result
        result["fields"], result["request"] = fields, request
        if "60" not in fields:
            result["status"] = "host_record_missing"
            return result
        outcome, record = self.unseal(fields["60"], self.host)
        if outcome != "opened":
            result["status"] = "host_record_does_not_open"
            return result
        # A to J from the start; M and L from the end, so K may hold ";L=".
        host = {}
        for letter in "ABCDEFGHIJ":
            assert record.startswith(letter.encode() + b"="), record
            value, _, record = record[2:].partition(b";")
            host[letter] = value
        assert record.startswith(b"K=") and record.endswith(b";M=;")
        k, _, l_value = record[2:-4].rpartition(b";L=")
        host.update({"K": k, "L": l_value, "M": b""})
        result["host_record"] = host
        h_ok = int(host["H"]) == signed(checksum(host["G"]))
        l_ok = int(host["L"]) == signed(checksum(host["K"]))
        result["checks"] = {"H_is_checksum_of_G": h_ok, "L_is_checksum_of_K": l_ok}
        result["status"] = "opened" if h_ok and l_ok else "check_failed"
        return result


def shown(values):
    # Texts as a Western station writes them (Windows-1252); the bytes it
    # leaves undefined as U+FFFD.
    return {k: "".join(bytes([b]).decode("cp1252", errors="replace") for b in v) for k, v in values.items()}


def main():
    docs = sys.argv[1]
    failures = []

    # The checksum rows of the format page: | `text` | `HEX` | signed |
    with open(os.path.join(docs, "report-format.md"), encoding="utf-8") as fh:
        page = fh.read()
    rows = re.findall(r"^\| (?:`([^`]+)`|\(empty\)) \| `([0-9A-F]{8})` \| (-?\d+) \|", page, re.M)
    for text, hex_value, signed_value in rows:
        data = bytes.fromhex(text[3:]) if text.startswith("hex") else text.encode("cp1252")
        value = checksum(data)
        if "%08X" % value != hex_value or signed(value) != int(signed_value):
            failures.append("the page gives %s for %r; it is %08X" % (hex_value, text, value))
    if len(rows) < 8:
        failures.append("the page lists %d checksum vectors" % len(rows))
    # Field E of each virtual-machine kind: | `kind` | meaning | `HEX` |
    kinds = re.findall(r"^\| `(\d)` \| [^|]+ \| `([0-9A-F]{8})` \|$", page, re.M)
    for kind, hex_value in kinds:
        if "%08X" % checksum(kind.encode()) != hex_value:
            failures.append("the page gives E = %s for kind %s" % (hex_value, kind))
    # Field I of the counter n: | n | I |
    counters = re.findall(r"^\| (\d+) \| (-?\d+) \|$", page, re.M)
    for n, i in counters:
        n = int(n)
        if signed(checksum(str(n).encode()) ^ min(n + 1, 0xFFFFFFFF)) != int(i):
            failures.append("the page gives I = %s for the counter %d" % (i, n))
    if len(kinds) != 6 or len(counters) < 4:
        failures.append("the page lists %d kinds and %d counters" % (len(kinds), len(counters)))

    settings = {}
    with open(os.path.join(docs, "test-vectors", "server.keys"), encoding="ascii") as fh:
        for line in fh:
            if "=" in line and not line.lstrip().startswith("#"):
                name, value = line.split("=", 1)
                settings[name.strip()] = value.strip()
    opener = Opener(settings)
    with open(os.path.join(docs, "test-vectors", "vectors.json"), encoding="utf-8") as fh:
        vectors = json.load(fh)["vectors"]
    for v in vectors:
        try:
            got = opener.open(v["report"].encode("latin-1"))
        except (AssertionError, ValueError, IndexError) as e:
            failures.append("%s: does not open here (%r)" % (v["name"], e))
            continue
        want = v["expected"]
        if got["status"] != want["status"]:
            failures.append("%s: %s here, %s expected" % (v["name"], got["status"], want["status"]))
            continue
        if want["status"] == "field_not_in_form":
            continue
        for part in ("fields", "request", "host_record"):
            mine = shown(got[part]) if got[part] is not None else None
            if mine != want[part]:
                failures.append("%s: %s differ:\n  here:     %s\n  expected: %s" % (v["name"], part, mine, want[part]))
        if got["checks"] != want["checks"]:
            failures.append("%s: checks differ" % v["name"])

    for f in failures:
        print(f)
    print("%d checksum vectors, %d kinds, %d counters, %d test vectors, %d failures"
          % (len(rows), len(kinds), len(counters), len(vectors), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
