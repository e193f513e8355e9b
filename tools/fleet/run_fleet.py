#!/usr/bin/env python3
"""Makes a large fleet with several `vurn fleet` processes at once (each a
shard of the stations) and merges their streams into one folder, as one
`vurn fleet` would have written it: reports.txt and truth.jsonl in arrival
order, events.jsonl, summary.json.

Usage: run_fleet.py --vurn PATH --out DIR --jobs K [vurn fleet options...]
"""
import argparse
import heapq
import json
import os
import subprocess
import sys


def shard_lines(folder):
    with open(os.path.join(folder, 'truth.jsonl'), 'rb') as truth, \
            open(os.path.join(folder, 'reports.txt'), 'rb') as reports:
        for t, r in zip(truth, reports):
            # "t" is the arrival time; json's key order puts it last but
            # reading it back is cheap enough for a merge.
            yield json.loads(t)['t'], t, r


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--vurn', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--jobs', type=int, default=4)
    args, rest = parser.parse_known_args()
    os.makedirs(args.out, exist_ok=True)
    folders = []
    processes = []
    for shard in range(args.jobs):
        folder = os.path.join(args.out, f'shard{shard}')
        os.makedirs(folder, exist_ok=True)
        folders.append(folder)
        processes.append(subprocess.Popen([args.vurn, 'fleet', '--out', folder, '--shard', f'{shard}/{args.jobs}'] + rest,
                                          stdout=subprocess.DEVNULL))
    if any(p.wait() != 0 for p in processes):
        sys.exit('run_fleet: a shard failed')
    with open(os.path.join(args.out, 'truth.jsonl'), 'wb') as truth, \
            open(os.path.join(args.out, 'reports.txt'), 'wb') as reports:
        streams = [((t, shard, k, tl, rl) for k, (t, tl, rl) in enumerate(shard_lines(f)))
                   for shard, f in enumerate(folders)]
        for _, _, _, t, r in heapq.merge(*streams):
            truth.write(t)
            reports.write(r)
    events = []
    summary = None
    for f in folders:
        with open(os.path.join(f, 'events.jsonl'), encoding='utf-8') as e:
            events += [json.loads(line) for line in e if line.strip()]
        with open(os.path.join(f, 'summary.json'), encoding='utf-8') as s:
            part = json.load(s)
        if summary is None:
            summary = part
            continue
        for key in ('stations', 'station_years', 'reports', 'replays'):
            summary[key] += part[key]
        for kind, count in part['events'].items():
            summary['events'][kind] = summary['events'].get(kind, 0) + count
    events.sort(key=lambda e: e['day'])
    with open(os.path.join(args.out, 'events.jsonl'), 'w', encoding='utf-8') as e:
        for event in events:
            e.write(json.dumps(event, sort_keys=True) + '\n')
    summary['shard'], summary['shards'] = 0, 1
    summary['made_by_shards'] = args.jobs
    with open(os.path.join(args.out, 'summary.json'), 'w', encoding='utf-8') as s:
        json.dump(summary, s, indent=1)
    for f in folders:
        for name in ('truth.jsonl', 'reports.txt', 'events.jsonl', 'summary.json'):
            os.remove(os.path.join(f, name))
        os.rmdir(f)
    print(json.dumps(summary))


if __name__ == '__main__':
    main()
