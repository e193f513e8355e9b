"""vurn fleet on a small fleet: what its truth says agrees with the reports.

Usage: check_fleet.py VURN TOOLS_FLEET_DIR [--recogniser default|adversarial]

Checks, on reports opened by vurn open: every report opens; each honest
report's counter value I is the one the report format page gives for the
n the truth names; a replay repeats an earlier report of its station
byte for byte; churn events change the fields they must (a rename field 1,
a browser update field 36, a disk clone keeps field 1 on other hardware);
placeholder firmware gives every station of its models one UUID checksum.
With --recogniser it runs `vurn recognise` instead, on a small fleet of the
default churn model or on the adversarial one above, and holds it to the
invariants every fleet must meet (measure.py --check-goals: every replay
flagged, none on the honest stream, no false merge).
"""
import json
import os
import subprocess
import sys
import tempfile
from collections import defaultdict

VURN, TOOLS = sys.argv[1], sys.argv[2]
RECOGNISER = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == '--recogniser' else None
sys.path.insert(0, TOOLS)
from report_checksum import checksum, counter_value  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def make_fleet(folder, *settings, stations=40, days=40):
    os.makedirs(folder, exist_ok=True)
    command = [VURN, 'fleet', '--out', folder, '--stations', str(stations), '--days', str(days), '--seed', '7']
    for s in settings:
        command += ['--set', s]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, 'truth.jsonl')) as f:
        truth = [json.loads(line) for line in f]
    with open(os.path.join(folder, 'reports.txt'), 'rb') as f:
        reports = f.read().decode('ascii').splitlines()
    run = subprocess.run([VURN, 'open', '--batch', os.path.join(folder, 'reports.txt')], stdout=subprocess.PIPE)
    opened = [json.loads(line) for line in run.stdout.decode('utf-8').splitlines()]
    with open(os.path.join(folder, 'events.jsonl')) as f:
        events = [json.loads(line) for line in f]
    return truth, reports, opened, events


ADVERSARIAL = ('replays_per_1000_reports=30', 'disk_clones_per_1000_stations=100', 'vm_clones_per_1000_stations=100',
               'virtual_machine_fraction=0.2', 'rename_per_year=4', 'restore_per_year=4', 'new_user_per_year=4',
               'windows7_fraction=0.5')


def check_recogniser(tmp, settings, stations, days):
    folder = os.path.join(tmp, 'r')
    make_fleet(folder, *settings, stations=stations, days=days)
    with open(os.path.join(folder, 'reports.txt'), 'rb') as r, \
            open(os.path.join(folder, 'decisions.jsonl'), 'wb') as d:
        subprocess.run([VURN, 'recognise', '--batch', '100', '--db', 'sqlite:' + os.path.join(folder, 'stations.db')],
                       stdin=r, stdout=d, check=True)
    measured = subprocess.run([sys.executable, os.path.join(TOOLS, 'measure.py'), '--fleet', folder,
                               '--decisions', os.path.join(folder, 'decisions.jsonl'), '--no-baselines',
                               '--check-goals'], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    check(measured.returncode == 0, 'the recogniser breaks an invariant: ' + measured.stderr.strip())
    print(measured.stdout.split('\n\n')[1] if '\n\n' in measured.stdout else measured.stdout)


with tempfile.TemporaryDirectory() as tmp:
    if RECOGNISER == 'default':
        # Replays at the default rate are rare on so small a fleet: a few more.
        check_recogniser(tmp, ('replays_per_1000_reports=10',), stations=100, days=60)
    elif RECOGNISER == 'adversarial':
        check_recogniser(tmp, ADVERSARIAL, stations=40, days=40)
    if RECOGNISER:
        for f in failures[:20]:
            print('check_fleet:', f)
        sys.exit(1 if failures else 0)
    check(counter_value(0) == 2043925205 and counter_value(41) == 2103780965, 'counter formula against the page')
    truth, reports, opened, events = make_fleet(os.path.join(tmp, 'a'), *ADVERSARIAL)
    check(len(truth) == len(reports) == len(opened) and len(truth) > 1000, f'{len(truth)} truths, {len(reports)} reports')
    check(all(o['status'] == 'opened' for o in opened), 'a report of the fleet does not open')
    check(all(truth[i]['t'] <= truth[i + 1]['t'] for i in range(len(truth) - 1)), 'reports out of arrival order')
    sent = defaultdict(dict)
    last = {}
    kinds = defaultdict(int)
    for i, (t, text, o) in enumerate(zip(truth, reports, opened)):
        station = t['station']
        if t['kind'] == 'replay':
            kinds['replay'] += 1
            check(sent[station].get((t['user'], t['n'])) == text, f'report {i}: a replay that repeats nothing')
            continue
        check(int(o['host_record']['I']) == counter_value(t['n']), f'report {i}: I is not the value of n={t["n"]}')
        sent[station][(t['user'], t['n'])] = text
        before = last.get(station)
        for kind in t['events']:
            kinds[kind] += 1
            if before is None:
                continue
            if kind == 'rename':
                check(o['fields']['1'] != before['fields']['1'], f'report {i}: renamed, field 1 kept')
            if kind == 'browser_update':
                check(o['fields']['36'] != before['fields']['36'], f'report {i}: browser updated, field 36 kept')
        if t['first'] and 'clone_of' in t:
            original = last.get(t['clone_of'])
            if original is not None:
                check(o['fields']['1'] == original['fields']['1'], f'report {i}: a clone with another field 1')
                # Another machine, unless it reads as little as the
                # original (no disk serial, Wi-Fi only, one processor model).
                kinds['clone on other hardware'] += o['fields']['44'] != original['fields']['44']
        last[station] = o
    for kind in ('replay', 'rename', 'browser_update', 'restore', 'new_user', 'clone on other hardware'):
        check(kinds[kind] > 0, f'no {kind} in the fleet')
    check(any(e['event'] == 'disk_clone' for e in events) and any(e['event'] == 'vm_clone' for e in events),
          'no clone in the fleet')

    # Placeholder firmware on every model: on Windows 7, where the library
    # reads SMBIOS, all stations share the few placeholder UUIDs' checksums
    # (the all-F UUID means "none" and reads as the empty text).
    placeholder = {'FFFFFFFF'} | {checksum(u.encode()) for u in (
        '03000200-0400-0500-0006-000700080009', 'FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF',
        '00000000-0000-0000-0000-000000000000')}
    truth, _, opened, _ = make_fleet(os.path.join(tmp, 'b'), 'placeholder_firmware_rate=1', 'windows7_fraction=1',
                                     'virtual_machine_fraction=0', stations=30, days=2)
    uuids = {o['host_record']['C'] for o in opened}
    check(uuids <= placeholder, f'placeholder firmware gave UUID checksums {sorted(uuids - placeholder)[:3]}')
    # Host record E, from the report format page: 79D3D2D4 no VM, F4DBDF21 VMware.
    check({o['host_record']['E'] for o in opened} == {'79D3D2D4'}, 'a physical machine taken for a VM')
    _, _, opened, _ = make_fleet(os.path.join(tmp, 'd'), 'virtual_machine_fraction=1', stations=10, days=1)
    check({(o['host_record']['E'], o['fields'].get('56')) for o in opened} == {('F4DBDF21', '1')},
          'a VMware guest not detected')
    truth, _, opened, _ = make_fleet(os.path.join(tmp, 'c'), 'placeholder_firmware_rate=0', 'windows7_fraction=1',
                                     stations=30, days=1)
    check(len({o['host_record']['C'] for o in opened}) == len({t['station'] for t in truth}),
          'stations of real firmware share a UUID')


for f in failures[:20]:
    print('check_fleet:', f)
print(f'check_fleet: {len(failures)} failures')
sys.exit(1 if failures else 0)
