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

DIGITS_62 = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
FIELD_ORDER = ["1", "28", "3", "50", "2", "56", "36", "35", "41", "42", "43", "44", "45", "46", "47", "60"]
# On every report; the others may be left out (60 has a status of its own).
EVERY_REPORT = {"1", "28", "3", "2", "41", "42", "43", "44", "45", "46", "47"}
NUMBER = rb"(0|-?[1-9][0-9]*)"
FORMS = {
    "1": rb"[0-9A-F]{8}", "28": rb"0|[0-9A-F]{8}", "3": rb"30", "2": rb"E[0-9.]*", "56": rb"[0148]",
    "36": rb".+", "35": rb"(%s\.){7}%s" % (NUMBER, NUMBER), "60": rb".+",
    "41": rb"00([0-9A-F]{16})?", "42": rb"01([0-9A-F]{16})?", "43": rb"02([0-9A-F]{16})?",
    "44": rb"03([0-9A-F]{16})?", "45": rb"04([0-9A-F]{8})?", "46": rb"05([0-9A-F]{8})?", "47": rb"06([0-9A-F]{8})?",
}
BLANKS = b" \t\r\n"


def number(text):
    """A signed 32-bit decimal as the page writes them, or None."""
    if not re.fullmatch(NUMBER, text):
        return None
    value = int(text)
    return value if -(1 << 31) <= value < (1 << 31) else None


class NotInForm(Exception):
    pass


class Opener:
    def __init__(self, settings):
        self.marker = bytes.fromhex(settings["seal_marker"])
        self.iv = bytes.fromhex(settings["seal_iv"])
        self.report = Blowfish(settings["report_key"].encode("ascii"))
        self.host = Blowfish(settings["host_key"].encode("ascii"))

    def unseal(self, text, cipher, sixty_fourth):
        """(outcome, plaintext): 'opened', 'cut' or 'no'."""
        alphabet = DIGITS_62 + sixty_fourth
        pads = len(text) - len(text.rstrip(b"="))
        body = text[:len(text) - pads]
        if pads > 2 or any(c not in alphabet for c in body):
            return "no", None
        # '=' only as a group's 4th character, or its 3rd and 4th.
        if (pads == 1 and len(body) % 4 not in (2, 3)) or (pads == 2 and len(body) % 4 != 2):
            return "no", None
        complete = len(text) % 4 == 0
        if complete and pads:
            # The bits of the last digit beyond the last byte are zero.
            if alphabet.index(body[-1]) & (0x0F if pads == 2 else 0x03):
                return "no", None
        whole = len(text) - len(text) % 4
        standard = text[:whole].replace(sixty_fourth, b"/")
        block = base64.b64decode(standard, validate=True)
        if len(block) < 4:
            return "no", None
        plain = cipher.cfb64_decrypt(block, self.iv)
        if plain[:4] != self.marker:
            return "no", None
        end = plain.find(b"\0", 4)
        if end < 0:
            return "cut", None
        if end != len(plain) - 1 or not complete:
            return "no", None
        return "opened", plain[4:end]

    @staticmethod
    def split_report(plain):
        """(fields, request), or NotInForm with the field's name."""
        if not plain.startswith(b"3|"):
            raise NotInForm(b"report_prefix")
        fields, request = {}, {}
        pos, following = 2, 0
        while pos < len(plain):
            eq = plain.find(b"=", pos)
            key = plain[pos:] if eq < 0 else plain[pos:eq]
            later = [i for i in range(following, len(FIELD_ORDER)) if FIELD_ORDER[i].encode() == key]
            if eq < 0 or not later:
                raise NotInForm(key[:8])
            skipped = [k for k in FIELD_ORDER[following:later[0]] if k in EVERY_REPORT]
            if skipped:
                raise NotInForm(skipped[0].encode())
            name = key.decode("ascii")
            if name == "50":
                # Field 50 ends at the last "|32=0||2=".
                close = plain.rfind(b"|32=0||2=")
                if close < eq:
                    raise NotInForm(b"50")
                value = plain[eq + 1:close + 6]
                pairs = re.fullmatch(rb"6=(-?[0-9]+)\|7=0\|(?:8=(.+)\|)?32=0\|", value, re.S)
                if not pairs or number(pairs.group(1)) is None:
                    raise NotInForm(b"50")
                request["6"], request["7"] = pairs.group(1), b"0"
                if pairs.group(2) is not None:
                    request["8"] = pairs.group(2)
                request["32"] = b"0"
                pos = close + 7
            else:
                bar = plain.find(b"|", eq + 1)
                value = plain[eq + 1:] if bar < 0 else plain[eq + 1:bar]
                if not re.fullmatch(FORMS[name], value, re.S) or bar == len(plain) - 1:
                    raise NotInForm(key)
                if name == "35" and any(number(n) is None for n in value.split(b".")):
                    raise NotInForm(key)
                pos = len(plain) if bar < 0 else bar + 1
            fields[name] = value
            following = later[0] + 1
        missing = [k for k in FIELD_ORDER[following:] if k in EVERY_REPORT]
        if missing:
            raise NotInForm(missing[0].encode())
        return fields, request

    @staticmethod
    def split_host_record(record):
        """The thirteen fields, or NotInForm with the letter at fault."""
        host, rest = {}, record
        shapes = {"G": rb"([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})?", "J": rb"[^;]*"}
        for letter in "ABCDEFGHIJ":
            if not rest.startswith(letter.encode() + b"=") or b";" not in rest[2:]:
                raise NotInForm(letter.encode())
            value, _, rest = rest[2:].partition(b";")
            if letter in "ABCDEF":
                ok = re.fullmatch(rb"[0-9A-F]{8}", value)
            elif letter in "HI":
                ok = number(value) is not None
            else:
                ok = re.fullmatch(shapes[letter], value)
            if not ok:
                raise NotInForm(letter.encode())
            host[letter] = value
        if not rest.startswith(b"K="):
            raise NotInForm(b"K")
        if not rest.endswith(b";M=;") or len(rest) < 2 + 7:
            raise NotInForm(b"M")
        k, sep, l_value = rest[2:-4].rpartition(b";L=")
        if not sep or number(l_value) is None:
            raise NotInForm(b"L")
        host.update({"K": k, "L": l_value, "M": b""})
        return host

    def open(self, line):
        result = {"status": None, "fields": {}, "request": {}, "host_record": None, "checks": None}
        report = line.strip(BLANKS)
        outcome, plain = self.unseal(report, self.report, b";")
        if outcome != "opened":
            result["status"] = "truncated" if outcome == "cut" else "not_a_report"
            return result
        try:
            fields, request = self.split_report(plain)
        except NotInForm as e:
            result["status"], result["field"] = "field_not_in_form", e.args[0]
            return result
        result["fields"], result["request"] = fields, request
        if "60" not in fields:
            result["status"] = "host_record_missing"
            return result
        outcome, record = self.unseal(fields["60"], self.host, b"/")
        if outcome != "opened":
            result["status"] = "host_record_does_not_open"
            return result
        try:
            host = self.split_host_record(record)
        except NotInForm as e:
            result["status"], result["field"] = "field_not_in_form", b"host_record." + e.args[0]
            return result
        result["host_record"] = host
        h_ok = int(host["H"]) == signed(checksum(host["G"]))
        l_ok = int(host["L"]) == signed(checksum(host["K"]))
        result["checks"] = {"H_is_checksum_of_G": h_ok, "L_is_checksum_of_K": l_ok}
        result["status"] = "opened" if h_ok and l_ok else "check_failed"
        return result


# The four settings a server needs and their forms; the page's blanks
# around a name or value are space, tab, CR, LF, VT and FF.
SERVER_FORMS = {"seal_marker": r"[0-9A-Fa-f]{8}", "seal_iv": r"[0-9A-Fa-f]{16}",
                "report_key": r"[\x20-\x7e]{7}", "host_key": r"[\x20-\x7e]{4}"}
STATION_FORMS = {"envelope_key_suffix": r"[\x20-\x7e]{7}", "dna_password": r"[\x20-\x7e]{11}",
                 "registry_cache_key": r"[\x20-\x7e]{13}", "memory_cache_key": r"[0-9]{1,10}",
                 "station_mixing_constant": r"0x[0-9A-Fa-f]{8}"}


def read_settings(text):
    settings = {}
    for line in text.split("\n"):
        line = line.strip(" \t\r\n\v\f")
        if not line or line.startswith("#"):
            continue
        if "=" not in line:
            raise ValueError("a line without '='")
        name, value = (part.strip(" \t\r\n\v\f") for part in line.split("=", 1))
        if name not in SERVER_FORMS and name not in STATION_FORMS:
            raise ValueError("unknown setting %r" % name)
        settings[name] = value
    for name, form in list(SERVER_FORMS.items()) + list(STATION_FORMS.items()):
        if name in settings and not re.fullmatch(form, settings[name]):
            raise ValueError("%s is not in its form" % name)
        if name in SERVER_FORMS and name not in settings:
            raise ValueError("%s is missing" % name)
    return {k: v for k, v in settings.items() if k in SERVER_FORMS}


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

    # The page's settings block is a file as it stands.
    block = re.search(r"## Settings a server needs\n.*?```\n(.*?)```", page, re.S)
    try:
        example = read_settings(block.group(1) if block else "")
        if sorted(example) != sorted(SERVER_FORMS):
            failures.append("the page's settings block holds %s" % sorted(example))
    except ValueError as e:
        failures.append("the page's settings block: %s" % e)
    with open(os.path.join(docs, "test-vectors", "server.keys"), encoding="ascii") as fh:
        opener = Opener(read_settings(fh.read()))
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
            field = "".join(bytes([b]).decode("cp1252", errors="replace") for b in got["field"])
            if field != want.get("field"):
                failures.append("%s: field %r here, %r expected" % (v["name"], field, want.get("field")))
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
