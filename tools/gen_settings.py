#!/usr/bin/env python3
"""Turns a settings file into C++ that assembles every value at run time.

Each value is stored as masked bytes and unmasked through a volatile read, so
that no setting stands in the binary as one contiguous string. The string
table blob is built here too: its entry 0 is the envelope key suffix.
"""
import base64
import hashlib
import re
import sys
import zlib

SHAPES = {
    "seal_marker": ("hex", 4),
    "seal_iv": ("hex", 8),
    "envelope_key_suffix": ("text", 7),
    "dna_password": ("text", 11),
    "report_key": ("text", 7),
    "host_key": ("text", 4),
    "registry_cache_key": ("text", 13),
    "memory_cache_key": ("u32dec", None),
    "station_mixing_constant": ("u32hex", None),
}

FIXED_ENTRIES = [
    "VURN18", "VURN11", "Sig_", "VURN10", "vurnserver.dll", "vurnserver.so",
    "vurnserver.dylib", "GetSessionSignature", "Java heap space",
    "java/lang/OutOfMemoryError", "Can't load library: ",
    "java/lang/UnsatisfiedLinkError", "GetPin", "VURN_ERROR_INVALID_PARAM",
    "VURN_ERROR_INVALID_SCRIPT", "java/lang/IllegalArgumentException", "GetSeed",
    "ValidateTime", "ValidateSession", "GetPluginEventString", "GetEventField",
    "GetVurnId", "Compare", "ProductVersion", "iexplore", "firefox",
    "firefox-bin", "navigator", "netscape-bin", "opera", "chrome", "safari",
    "VURN01", "VURN02", "VURN04", "VURN05", "VURN17", "VURN06", "VURN07",
    "1.0.7.0", "VURN16", "VURN14", "VURN19", "VURN12", "VURN13", "VURN21",
    "VURN20", "VURN22", "VURN15", "VURN: ", "VURN", "termsrv.dll",
    "\\\\".join(["SYSTEM", "CurrentControlSet", "Control", "Terminal Server",
                 "Licensing Core"]),
    "EnableConcurrentSessions",
    "\\\\".join(["System", "CurrentControlSet", "Services", "vncdrv", "DEVICE0"]),
    "Attach.ToDesktop", "WinVNC_Win32_Instance_Mutex", "AWHOST32_INSESSION",
    "DwMirror",
]
assert len(FIXED_ENTRIES) == 59

# The DNA password and the envelope key suffix (string-table entry 0, also
# the password's default) travel inside pair texts ("key=value|"), so they
# cannot hold the characters that cut such a text. The other keys are only
# ever used as key texts and may hold any printable character.
PAIR_TEXTS = {"envelope_key_suffix", "dna_password"}
FORBIDDEN = set("|=;")


def fail(msg):
    sys.stderr.write("settings: %s\n" % msg)
    sys.exit(1)


def parse(path):
    values = {}
    with open(path, "r", encoding="ascii") as fh:
        for number, line in enumerate(fh, 1):
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            if "=" not in stripped:
                fail("%s:%d: line has no '='" % (path, number))
            name, value = stripped.split("=", 1)
            name, value = name.strip(), value.strip()
            if name not in SHAPES:
                fail("%s:%d: unknown setting '%s'" % (path, number, name))
            values[name] = (value, number)
    out = {}
    for name, (kind, size) in SHAPES.items():
        if name not in values:
            fail("%s: setting '%s' is missing" % (path, name))
        value, number = values[name]
        where = "%s:%d: %s" % (path, number, name)
        if kind == "hex":
            if not re.fullmatch("[0-9A-Fa-f]{%d}" % (2 * size), value):
                fail("%s must be %d hex digits" % (where, 2 * size))
            out[name] = bytes.fromhex(value)
        elif kind == "text":
            if len(value) != size or any(c < " " or c > "~" for c in value):
                fail("%s must be %d printable ASCII characters" % (where, size))
            if name in PAIR_TEXTS and FORBIDDEN & set(value):
                fail("%s must not contain any of | = ;" % where)
            out[name] = value.encode("ascii")
        elif kind == "u32dec":
            if not re.fullmatch("[0-9]+", value) or int(value) > 0xFFFFFFFF:
                fail("%s must be a 32-bit unsigned decimal number" % where)
            out[name] = str(int(value)).encode("ascii")
        elif kind == "u32hex":
            if not re.fullmatch("0x[0-9A-Fa-f]{8}", value):
                fail("%s must be 0x followed by 8 hex digits" % where)
            out[name] = int(value, 16)
    return out


def mask_seed(name):
    return hashlib.sha256(name.encode()).digest()[0] | 1


def masked(name, data):
    seed = mask_seed(name)
    return seed, [(b ^ ((seed + 167 * i) & 0xFF)) for i, b in enumerate(data)]


def table_text(suffix):
    entries = [suffix.decode("ascii")] + FIXED_ENTRIES
    return "".join(e + "\n" for e in entries).encode("ascii")


def emit(values, out_path):
    lines = [
        "// Generated from the settings file; do not edit.",
        "#include \"settings/settings.h\"",
        "",
        "namespace Vurn::Settings {",
        "namespace {",
        "std::string Unmask(const unsigned char* data, unsigned size, unsigned seed) {",
        "  // The volatile read keeps the compiler from folding the value back",
        "  // into one constant.",
        "  volatile unsigned step = 167u;",
        "  std::string out(size, '\\0');",
        "  for (unsigned i = 0; i < size; ++i)",
        "    out[i] = static_cast<char>(data[i] ^ ((seed + step * i) & 0xFFu));",
        "  return out;",
        "}",
        "}  // namespace",
        "",
    ]
    funcs = {
        "seal_marker": "SealMarker",
        "seal_iv": "SealIv",
        "envelope_key_suffix": "EnvelopeKeySuffix",
        "dna_password": "DnaPassword",
        "report_key": "ReportKey",
        "host_key": "HostKey",
        "registry_cache_key": "RegistryCacheKey",
        "memory_cache_key": "MemoryCacheKey",
    }
    for name, func in funcs.items():
        seed, data = masked(name, values[name])
        arr = ", ".join("0x%02X" % b for b in data)
        lines += [
            "std::string %s() {" % func,
            "  static const unsigned char k[] = {%s};" % arr,
            "  return Unmask(k, sizeof k, %du);" % seed,
            "}",
            "",
        ]
    const = values["station_mixing_constant"]
    seed, data = masked("station_mixing_constant", const.to_bytes(4, "little"))
    lines += [
        "std::uint32_t StationMixingConstant() {",
        "  static const unsigned char k[] = {%s};" % ", ".join("0x%02X" % b for b in data),
        "  const std::string b = Unmask(k, sizeof k, %du);" % seed,
        "  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) |",
        "         static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8 |",
        "         static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 16 |",
        "         static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24;",
        "}",
        "",
    ]
    blob = base64.b64encode(zlib.compress(table_text(values["envelope_key_suffix"]), 9))
    lines += [
        "const char* StringTableBlob() {",
        "  static const char kBlob[] = \"%s\";" % blob.decode("ascii"),
        "  return kBlob;",
        "}",
        "",
        "}  // namespace Vurn::Settings",
        "",
    ]
    text = "\n".join(lines)
    try:
        with open(out_path, "r") as fh:
            if fh.read() == text:
                return
    except OSError:
        pass
    with open(out_path, "w") as fh:
        fh.write(text)


def main():
    if len(sys.argv) != 3:
        fail("usage: gen_settings.py SETTINGS_FILE OUTPUT_CPP")
    emit(parse(sys.argv[1]), sys.argv[2])


if __name__ == "__main__":
    main()
