"""A small reader of Windows PE files (DLL and EXE): the machine, the COFF
symbol table's place, the section names, the import and export tables and the
fixed version of the version resource, read from the bytes alone, so that the tests do not take the toolchain's word for its own
output."""
import struct

MACHINE_I386 = 0x014C
MACHINE_AMD64 = 0x8664


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as fh:
            self.data = fh.read()
        if self.data[:2] != b"MZ":
            raise ValueError("%s: no MZ header" % path)
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("%s: no PE signature" % path)
        (self.machine, sections, _, self.symbol_table_offset, self.symbol_count, optional_size,
         _) = struct.unpack_from("<HHIIIHH", self.data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        if magic == 0x10B:
            self.wide = False
            directories = optional + 96
        elif magic == 0x20B:
            self.wide = True
            directories = optional + 112
        else:
            raise ValueError("%s: unknown optional header 0x%x" % (path, magic))
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i) for i in range(16)]
        self.sections = []
        self.section_names = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw = struct.unpack_from("<8sIIII", self.data, table + 40 * i)
            self.sections.append((rva, max(vsize, raw_size), raw))
            self.section_names.append(self._section_name(name))

    def string_table(self):
        """The COFF string table's bytes after its size field (empty without
        one). It follows the symbol table, and holds the names of symbols and
        of sections whose name is longer than eight characters."""
        if self.symbol_table_offset == 0:
            return b""
        at = self.symbol_table_offset + 18 * self.symbol_count
        if at + 4 > len(self.data):
            return b""
        size = struct.unpack_from("<I", self.data, at)[0]
        return self.data[at + 4:at + max(size, 4)]

    def _section_name(self, raw):
        name = raw.rstrip(b"\0")
        if name.startswith(b"/") and name[1:].isdigit():
            # A long name: "/n" is its offset in the string table (n counts
            # the size field too).
            table = self.string_table()
            at = int(name[1:]) - 4
            if 0 <= at < len(table):
                return table[at:table.find(b"\0", at) if b"\0" in table[at:] else len(table)].decode("latin-1")
        return name.decode("latin-1")

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address 0x%x lies in no section" % rva)

    def text(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imports(self):
        """{dll name as written: [function name, or "#ordinal"]} of the import table."""
        rva, size = self.directories[1]
        out = {}
        if rva == 0:
            return out
        at = self.offset(rva)
        thunk_size, ordinal_flag = (8, 1 << 63) if self.wide else (4, 1 << 31)
        while True:
            lookup, _, _, name, first = struct.unpack_from("<IIIII", self.data, at)
            if lookup == 0 and name == 0 and first == 0:
                break
            functions = out.setdefault(self.text(name), [])
            entry = self.offset(lookup or first)
            while True:
                value = int.from_bytes(self.data[entry:entry + thunk_size], "little")
                if value == 0:
                    break
                if value & ordinal_flag:
                    functions.append("#%d" % (value & 0xFFFF))
                else:
                    functions.append(self.text((value & 0x7FFFFFFF) + 2))
                entry += thunk_size
            at += 20
        return out

    def exports(self):
        """The names of the export table."""
        rva, size = self.directories[0]
        if rva == 0:
            return []
        at = self.offset(rva)
        count, names = struct.unpack_from("<I4xI", self.data, at + 24)
        table = self.offset(names)
        return [self.text(struct.unpack_from("<I", self.data, table + 4 * i)[0]) for i in range(count)]

    def product_version(self):
        """The product version of the version resource's fixed part, as
        "a.b.c.d", or None without one."""
        at = self.data.find(struct.pack("<I", 0xFEEF04BD))
        if at < 0:
            return None
        ms, ls = struct.unpack_from("<II", self.data, at + 16)
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
