#!/usr/bin/env python3
"""What partitioning stations by one identifier breaks, measured on a
fleet: for each candidate partition key, how many of a station's reports
carry another key value than its first report (they would reach another
partition, which knows nothing of the station: a false split there, and its
replays and clones unseen), and how many stations this happens to.

usage: partition_churn.py VURN FLEET_DIR   (a folder vurn fleet wrote)"""
import json
import os
import subprocess
import sys

KEYS = [('1', 'field', 'station key'), ('41', 'field', 'digest of 1 and 28'), ('28', 'field', 'network key'),
        ('C', 'host', 'SMBIOS UUID'), ('B', 'host', 'disk serial'), ('A', 'host', 'CPUID')]


def main():
    vurn, fleet = sys.argv[1:3]
    with open(os.path.join(fleet, 'truth.jsonl')) as f:
        truth = [json.loads(l) for l in f if l.strip()]
    out = subprocess.run([vurn, 'open', '--batch', os.path.join(fleet, 'reports.txt')], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout.decode().splitlines()
    opened = [json.loads(l) for l in out]
    assert len(opened) == len(truth), (len(opened), len(truth))
    stations = {t['station'] for t in truth}
    print(f'{len(truth)} reports of {len(stations)} stations')
    print('| partition key | reports sent to another partition than the station\'s first | stations split | '
          'stations on the most shared value |')
    print('|---|---|---|---|')
    for key, where, name in KEYS:
        first, moved, split = {}, 0, set()
        for t, o in zip(truth, opened):
            values = o.get('fields' if where == 'field' else 'host_record') or {}
            v = values.get(key, '')
            st = t['station']
            if st not in first:
                first[st] = v
            elif v != first[st]:
                moved += 1
                split.add(st)
        shared = {}
        for v in first.values():
            shared[v] = shared.get(v, 0) + 1
        top = max(shared.values())
        print(f'| {key} ({name}) | {moved} ({100.0 * moved / len(truth):.2f}%) | {len(split)} '
              f'({100.0 * len(split) / len(stations):.2f}%) | {100.0 * top / len(first):.1f}% |')


if __name__ == '__main__':
    main()
