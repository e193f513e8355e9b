#!/usr/bin/env python3
"""Condenses decoded SMBIOS tables (dmidecode text) and raw SMBIOS tables into
the hardware file of simulated fleets: one machine a line, only the texts a
station's report can depend on, gzip-compressed TSV.

Usage: extract_hardware.py DMI_FOLDER RAW_FOLDER OUT.tsv.gz

Columns: source, category, battery, smbios, bios_vendor, bios_version,
bios_date, sys_manufacturer, sys_product, sys_version, sys_sku, sys_family,
board_manufacturer, board_product, board_version, cpu_manufacturer,
cpu_version, cpu_id (the 8 bytes of the processor ID as 16 hex digits, the
signature first). Serials and UUIDs are left out: the fleet draws them.
"""
import gzip
import os
import re
import struct
import sys

COLUMNS = ['source', 'category', 'battery', 'smbios', 'bios_vendor', 'bios_version', 'bios_date',
           'sys_manufacturer', 'sys_product', 'sys_version', 'sys_sku', 'sys_family', 'board_manufacturer',
           'board_product', 'board_version', 'cpu_manufacturer', 'cpu_version', 'cpu_id']

SECTIONS = {
    'BIOS Information': {'Vendor': 'bios_vendor', 'Version': 'bios_version', 'Release Date': 'bios_date'},
    'System Information': {'Manufacturer': 'sys_manufacturer', 'Product Name': 'sys_product',
                           'Version': 'sys_version', 'SKU Number': 'sys_sku', 'Family': 'sys_family'},
    'Base Board Information': {'Manufacturer': 'board_manufacturer', 'Product Name': 'board_product',
                               'Version': 'board_version'},
    'Processor Information': {'Manufacturer': 'cpu_manufacturer', 'Version': 'cpu_version', 'ID': 'cpu_id'},
}


def clean(text):
    # A TSV cell: no tab or line break; a text that is only blanks stays as
    # the firmware wrote it (its checksum is what a report carries).
    return text.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ')


def parse_decoded(path, category):
    row = {c: '' for c in COLUMNS}
    row['source'] = 'linuxhw/DMI:' + os.path.basename(path)
    row['category'] = category
    row['battery'] = '0'
    section = None
    seen = set()
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            line = line.rstrip('\n')
            m = re.match(r'SMBIOS (\d+\.\d+)(\.\d+)? present', line)
            if m:
                row['smbios'] = m.group(1)
            if line and not line.startswith('\t'):
                section = line.strip()
                if section == 'Portable Battery':
                    row['battery'] = '1'
                continue
            if section not in SECTIONS or not line.startswith('\t') or line.startswith('\t\t'):
                continue
            if section == 'Processor Information' and section in seen and row['cpu_id']:
                continue  # the first processor with an ID is the one a station reads
            key, sep, value = line.strip().partition(': ')
            if not sep or key not in SECTIONS[section]:
                continue
            column = SECTIONS[section][key]
            if column == 'cpu_id':
                value = value.replace(' ', '')
                if not re.fullmatch(r'[0-9A-Fa-f]{16}', value):
                    continue
                value = value.upper()
            if row[column] == '':
                row[column] = clean(value)
            if section == 'Processor Information':
                seen.add(section)
    if not row['sys_manufacturer'] or not row['cpu_id']:
        return None
    return row


def raw_table(data):
    """(major, minor, table bytes) of the raw dump formats in the folder."""
    if data[:4] == b'_SM_':
        major, minor = data[6], data[7]
        length, = struct.unpack_from('<H', data, 0x16)
        return major, minor, data[0x20:0x20 + length]
    if data[:5] == b'_SM3_':
        major, minor = data[7], data[8]
        length, = struct.unpack_from('<I', data, 0x0C)
        return major, minor, data[0x20:0x20 + length]
    if len(data) > 8 and data[0] in (0, 1) and data[1] in (2, 3):
        length, = struct.unpack_from('<I', data, 4)
        return data[1], data[2], data[8:8 + length]
    return 3, 3, data


def parse_raw(path):
    data = open(path, 'rb').read()
    major, minor, table = raw_table(data)
    row = {c: '' for c in COLUMNS}
    row['source'] = 'smbios:' + os.path.basename(path)
    row['smbios'] = f'{major}.{minor}'
    row['battery'] = '0'
    i = 0
    while i + 4 <= len(table):
        kind, length = table[i], table[i + 1]
        if length < 4 or i + length > len(table):
            break
        formatted = table[i:i + length]
        end = table.find(b'\0\0', i + length)
        if end < 0:
            break
        strings = table[i + length:end].split(b'\0')

        def text(offset):
            if offset >= length or formatted[offset] == 0 or formatted[offset] > len(strings):
                return ''
            return clean(strings[formatted[offset] - 1].decode('latin-1'))
        if kind == 0:
            row['bios_vendor'], row['bios_version'], row['bios_date'] = text(4), text(5), text(8)
        elif kind == 1:
            row['sys_manufacturer'], row['sys_product'], row['sys_version'] = text(4), text(5), text(6)
            if length >= 0x1B:
                row['sys_sku'], row['sys_family'] = text(0x19), text(0x1A)
        elif kind == 2 and not row['board_product']:
            row['board_manufacturer'], row['board_product'], row['board_version'] = text(4), text(5), text(6)
        elif kind == 4 and not row['cpu_id'] and length >= 0x10:
            cpu_id = formatted[8:16].hex().upper()
            if cpu_id != '0' * 16:
                row['cpu_manufacturer'], row['cpu_version'], row['cpu_id'] = text(7), text(0x10), cpu_id
        elif kind == 22:
            row['battery'] = '1'
        elif kind == 127:
            break
        i = end + 2
    name = (row['sys_manufacturer'] + ' ' + row['sys_product']).lower()
    row['category'] = 'Virtual_Machine' if re.search(r'vmware|virtualbox|parallels|qemu|kvm|hyper-v|virtual machine|bochs|xen', name) else 'Server_Or_Other'
    if not row['sys_manufacturer'] or not row['cpu_id']:
        return None
    return row


def main():
    dmi, raw, out = sys.argv[1:4]
    rows = []
    for category in sorted(os.listdir(dmi)):
        folder = os.path.join(dmi, category)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            row = parse_decoded(os.path.join(folder, name), category)
            if row:
                rows.append(row)
    for name in sorted(os.listdir(raw)):
        if name.endswith('.md'):
            continue
        row = parse_raw(os.path.join(raw, name))
        if row:
            rows.append(row)
    with gzip.GzipFile(out, 'wb', mtime=0) as f:
        f.write(('\t'.join(COLUMNS) + '\n').encode('utf-8'))
        for row in rows:
            f.write(('\t'.join(row[c] for c in COLUMNS) + '\n').encode('utf-8'))
    print(f'{len(rows)} machines', file=sys.stderr)


if __name__ == '__main__':
    main()
