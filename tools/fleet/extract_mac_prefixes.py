#!/usr/bin/env python3
"""Picks the vendor prefixes (OUIs) a simulated fleet draws MAC addresses
from out of the IEEE registry as Debian's ieee-data package ships it, and
writes them as TSV: group, prefix (6 hex digits), organisation.

Usage: extract_mac_prefixes.py /usr/share/ieee-data/oui.csv OUT.tsv

A group is what the fleet asks for: the network chip makers of wired and
wireless adapters, the makers of whole machines that put their own prefix on
the mainboard's adapter, and the hypervisors. At most 12 prefixes a group
(the registry's first, by prefix), so the copy stays small.
"""
import csv
import re
import sys

GROUPS = [
    # group, organisation pattern, prefixes wanted (None: all that match, up to the cap)
    ('intel', r'^Intel Corporate$', None),
    ('realtek', r'(?i)^Realtek Semiconductor', None),
    ('qualcomm', r'Qualcomm', None),
    ('liteon', r'Liteon|LITE-ON', None),
    ('azurewave', r'AzureWave', None),
    ('honhai', r'Hon Hai', None),
    ('broadcom', r'^Broadcom', None),
    ('mediatek', r'(?i)mediatek', None),
    ('killer', r'Rivet Networks', None),
    ('dell', r'^Dell Inc', None),
    ('hp', r'^Hewlett Packard$', None),
    ('lenovo', r'^LCFC|^Lenovo', None),
    ('asus', r'^ASUSTek', None),
    ('msi', r'^Micro-Star', None),
    ('gigabyte', r'Giga-Byte|GIGA-BYTE', None),
    ('acer', r'^Acer', None),
    ('vmware', r'^VMware', {'000C29', '005056', '000569'}),
    ('virtualbox', r'^PCS Systemtechnik', {'080027'}),
    ('hyperv', r'^Microsoft Corporation$', {'00155D'}),
]
CAP = 12


def main():
    source, out = sys.argv[1:3]
    with open(source, encoding='utf-8', errors='replace', newline='') as f:
        rows = [r for r in csv.reader(f) if len(r) >= 3 and r[0] == 'MA-L']
    lines = []
    for group, pattern, wanted in GROUPS:
        picked = sorted((r[1].upper(), r[2].strip()) for r in rows
                        if re.search(pattern, r[2].strip()) and (wanted is None or r[1].upper() in wanted))
        if not picked:
            sys.exit(f'no prefix for {group}')
        for prefix, name in picked[:CAP]:
            lines.append(f'{group}\t{prefix}\t{name}\n')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('group\tprefix\torganisation\n')
        f.writelines(lines)
    print(f'{len(lines)} prefixes', file=sys.stderr)


if __name__ == '__main__':
    main()
