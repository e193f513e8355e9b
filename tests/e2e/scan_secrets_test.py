#!/usr/bin/env python3
"""The shipped-binary checks of scan_secrets.py against small PE files made
here, one fault each, and (when given) against a built DLL and the debug
file split off it: the DLL passes and names that file with its checksum; the
debug file, which keeps the symbols, fails on each count.

usage: scan_secrets_test.py [--built DLL DEBUG_FILE SETTINGS SETTINGS_HEADER GENERATED_CODE]
"""
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_file  # noqa: E402
import scan_secrets  # noqa: E402

BUILT = None

# Made-up settings of the right forms; none is a real value.
VALUES = {
    "seal_marker": "0BADF00D",
    "seal_iv": "1122334455667788",
    "envelope_key_suffix": "Qz7#kLm",
    "dna_password": "pw-xyzzy-42",
    "report_key": "rk-9!aB",
    "host_key": "h0$t",
    "registry_cache_key": "cache-key-13c",
    "memory_cache_key": "3141592653",
    "station_mixing_constant": "0x5EED1234",
}
NAMES = {"SealMarker", "DnaPassword", "StationMixingConstant"}


def make_pe(machine=pe_file.MACHINE_I386, sections=((".text", b"\xc3" * 16),), symbols=0, strings=()):
    """A PE image: headers, each section's bytes, then a symbol table of
    `symbols` empty entries and a string table holding `strings` and every
    section name longer than eight characters (named "/offset")."""
    wide = machine == pe_file.MACHINE_AMD64
    optional_size = 240 if wide else 224
    table = b""
    offsets = {}

    def intern(name):
        nonlocal table
        if name not in offsets:
            offsets[name] = 4 + len(table)
            table += name.encode() + b"\0"
        return offsets[name]

    headers_end = 0x40 + 24 + optional_size + 40 * len(sections)
    raw = (headers_end + 0x1FF) & ~0x1FF
    section_headers, bodies = b"", b""
    for i, (name, data) in enumerate(sections):
        field = name.encode() if len(name) <= 8 else b"/%d" % intern(name)
        section_headers += struct.pack("<8sIIIIIIHHI", field, len(data), 0x1000 * (i + 1), len(data),
                                       raw + len(bodies), 0, 0, 0, 0, 0x40000040)
        bodies += data
    for s in strings:
        intern(s)
    after = raw + len(bodies)
    symbol_table = after if symbols or table else 0
    tail = b"\0" * (18 * symbols) + (struct.pack("<I", 4 + len(table)) + table if table else b"")
    optional = struct.pack("<H", 0x20B if wide else 0x10B) + b"\0" * (optional_size - 2)
    head = b"MZ" + b"\0" * 0x3A + struct.pack("<I", 0x40) + b"PE\0\0"
    head += struct.pack("<HHIIIHH", machine, len(sections), 0, symbol_table, symbols, optional_size, 0x2102)
    head += optional + section_headers
    return head + b"\0" * (raw - len(head)) + bodies + tail


class ShippedBinary(unittest.TestCase):
    def findings(self, image):
        with tempfile.NamedTemporaryFile(suffix=".dll", delete=False) as fh:
            fh.write(image)
        try:
            return scan_secrets.findings(fh.name, VALUES, NAMES, stripped=True)
        finally:
            os.unlink(fh.name)

    def test_faults_are_found(self):
        cases = [
            # (what, image, expected words, one per finding)
            ("clean x86", make_pe(), []),
            ("clean x64", make_pe(pe_file.MACHINE_AMD64), []),
            ("debug link, a long name in the string table",
             make_pe(sections=((".text", b"\xc3"), (".gnu_debuglink", b"v.dll.debug\0\0\0\0\0"))), []),
            ("symbol table", make_pe(symbols=3), ["3 symbols"]),
            ("symbol table x64", make_pe(pe_file.MACHINE_AMD64, symbols=1), ["1 symbols"]),
            ("DWARF, long name", make_pe(sections=((".text", b"\xc3"), (".debug_info", b"\0" * 8))),
             [".debug_info"]),
            ("compressed DWARF", make_pe(sections=((".text", b"\xc3"), (".zdebug_line", b"\0"))),
             [".zdebug_line"]),
            ("CodeView", make_pe(sections=((".text", b"\xc3"), (".debug$S", b"\0"))), [".debug$S"]),
            ("STABS", make_pe(sections=((".text", b"\xc3"), (".stab", b"\0"), (".stabstr", b"\0"))),
             [".stab, .stabstr"]),
            ("a string table with more than section names",
             make_pe(strings=("_ZN4Vurn8Settings6SealIvB5cxx11Ev",)), ["no section's"]),
            ("an accessor's name in the data",
             make_pe(sections=((".text", b"\xc3"), (".rdata", b"x\0DnaPassword\0"))), ["DnaPassword"]),
            ("an accessor's mangled name as a symbol's",
             make_pe(symbols=1, strings=("_ZN4Vurn8Settings21StationMixingConstantEv",)),
             ["StationMixingConstant", "1 symbols"]),
            ("the marker's bytes", make_pe(sections=((".rdata", bytes.fromhex("990BADF00D99")),)),
             ["seal_marker"]),
            ("a text setting", make_pe(sections=((".rdata", b"..h0$t.."),)), ["host_key"]),
            ("the mixing constant, little-endian",
             make_pe(sections=((".data", (0x5EED1234).to_bytes(4, "little")),)),
             ["station_mixing_constant"]),
            ("not a PE file", b"ELF" + b"\0" * 200, ["not a PE file"]),
        ]
        for what, image, expected in cases:
            with self.subTest(what):
                found = self.findings(image)
                self.assertEqual(len(found), len(expected), found)
                for words, finding in zip(sorted(expected), sorted(found)):
                    self.assertIn(words, finding)

    def test_accessor_names_come_from_the_code(self):
        header = ("namespace Vurn::Settings {\n"
                  "std::string SealMarker();         // 4 bytes\n"
                  "std::uint32_t StationMixingConstant();\n"
                  "const char* StringTableBlob();\n"
                  "std::string AddedLater(); // a setting added after this test\n"
                  "[[nodiscard]] std::string Marked() noexcept;\n"
                  "}  // namespace Vurn::Settings\n")
        generated = ("namespace {\n"
                     "std::string Unmask(const unsigned char* data, unsigned size, unsigned seed) {\n"
                     "  for (unsigned i = 0; i < size; ++i) f(i);\n"
                     "}\n}\n"
                     "std::string SealMarker() {\n  return Unmask(k, sizeof k, 135u);\n}\n")
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, text in (("settings.h", header), ("settings.gen.cpp", generated)):
                paths.append(os.path.join(folder, name))
                with open(paths[-1], "w") as fh:
                    fh.write(text)
            self.assertEqual(scan_secrets.accessor_names(paths[0]),
                             {"SealMarker", "StationMixingConstant", "StringTableBlob", "AddedLater", "Marked"})
            self.assertEqual(scan_secrets.accessor_names(paths[1]), {"Unmask", "SealMarker"})

    def test_built_dll_passes_and_its_debug_file_does_not(self):
        if not BUILT:
            self.skipTest("no built DLL given")
        dll, debug, settings, header, generated = BUILT
        values = scan_secrets.settings(settings)
        names = scan_secrets.accessor_names(header) | scan_secrets.accessor_names(generated)
        # The names the symbol table of an unstripped DLL carries.
        self.assertLessEqual({"SealMarker", "SealIv", "DnaPassword", "StationMixingConstant", "StringTableBlob"},
                             names)
        self.assertEqual(scan_secrets.findings(dll, values, names, stripped=True), [])
        # The DLL links its debug information by name and checksum.
        pe = pe_file.PeFile(dll)
        self.assertIn(".gnu_debuglink", pe.section_names)
        _, size, raw = pe.sections[pe.section_names.index(".gnu_debuglink")]
        link = pe.data[raw:raw + size]
        name = link[:link.index(b"\0")].decode()
        checksum = struct.unpack_from("<I", link, (len(name) + 4) & ~3)[0]
        self.assertEqual(name, os.path.basename(debug))
        with open(debug, "rb") as fh:
            self.assertEqual(checksum, zlib.crc32(fh.read()))
        found = "\n".join(scan_secrets.findings(debug, values, names, stripped=True))
        self.assertIn("COFF symbol table", found)
        self.assertIn(".debug_info", found)
        for name in ("SealMarker", "DnaPassword", "StationMixingConstant"):
            self.assertIn(name, found)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--built":
        BUILT = sys.argv[2:7]
        del sys.argv[1:7]
    unittest.main()
