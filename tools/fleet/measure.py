#!/usr/bin/env python3
"""Measures recognisers on a simulated fleet (the folder `vurn fleet` wrote).

Usage: measure.py --fleet DIR [--decisions FILE] [--vurn PATH] [--no-baselines]
                  [--json FILE] [--check-goals]

--decisions is the output of `vurn recognise` on DIR/reports.txt, one JSON
object a line; the baselines (exact field 41, activation-style votes,
Eckersley's rule) run here on the reports opened by `vurn open --batch`.
Prints the tables as Markdown. --check-goals exits 1 when a decision of
--decisions breaks an invariant that must hold on any fleet: every replay
flagged, no replay flagged on the honest stream, no false merge.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fleet_baselines  # noqa: E402
import fleet_metrics as m  # noqa: E402

DAYS_PER_YEAR = 365.25


def read_jsonl(path):
    with open(path, encoding='utf-8') as f:
        return [json.loads(line) for line in f if line.strip()]


def open_reports(vurn, reports_path):
    with open(reports_path, 'rb') as reports:
        run = subprocess.run([vurn, 'open', '--batch'], stdin=reports, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=False)
    if run.returncode not in (0, 1):
        raise SystemExit(f'measure: {vurn} open --batch failed ({run.returncode})')
    return [json.loads(line) for line in run.stdout.decode('utf-8').splitlines() if line.strip()]


class Outcome:
    """One method's decisions, as lists parallel to the truth."""

    def __init__(self, name, decisions, stations, verdicts=None, forks=None):
        self.name = name
        self.decisions = decisions
        self.stations = stations
        self.verdicts = verdicts
        self.forks = forks


def recogniser_outcome(path):
    decisions, stations, verdicts, forks = [], [], [], []
    for d in read_jsonl(path):
        if d.get('status') != 'recognised':
            decisions.append('uncertain')
            stations.append('')
            verdicts.append('')
            forks.append('')
            continue
        decisions.append(d.get('decision', 'uncertain'))
        stations.append(d.get('station') or '')
        counter = d.get('counter') or {}
        verdicts.append(counter.get('verdict', ''))
        forks.append(counter.get('fork', ''))
    return Outcome('recogniser', decisions, stations, verdicts, forks)


def baseline_outcome(baseline, opened):
    decisions, stations = [], []
    for report in opened:
        decision, station = baseline.decide(report)
        decisions.append(decision)
        stations.append(station or '')
    return Outcome(baseline.name, decisions, stations)


def evaluate(truth, events, station_years, outcome):
    n = len(truth)
    if len(outcome.decisions) != n:
        raise SystemExit(f'measure: {outcome.name} gave {len(outcome.decisions)} decisions for {n} reports')
    honest_items = [i for i in range(n) if truth[i]['kind'] != 'replay']
    t_all = [truth[i]['station'] for i in honest_items]
    p_all = [outcome.stations[i] if outcome.decisions[i] in ('matched', 'new') and outcome.stations[i]
             else m.uncertain_label(i) for i in honest_items]
    clone_pairs = set()
    for e in events:
        if e['event'] in ('disk_clone', 'vm_clone'):
            clone_pairs.add((e['station'], e['copy']))
            clone_pairs.add((e['copy'], e['station']))
    merges = m.false_merges(t_all, p_all)
    clone_merges = [x for x in merges if (x[1], x[2]) in clone_pairs]
    other_merges = [x for x in merges if (x[1], x[2]) not in clone_pairs]
    precision, recall = m.bcubed(t_all, p_all)
    uncertain = sum(1 for i in honest_items if outcome.decisions[i] == 'uncertain')
    first = [truth[i]['first'] for i in honest_items]
    new_recall, new_precision = m.new_station_accuracy(first, [outcome.decisions[i] for i in honest_items])
    row = {
        'reports': n, 'honest_reports': len(honest_items), 'station_years': station_years,
        'bcubed_precision': precision, 'bcubed_recall': recall,
        'false_merges': len(other_merges), 'false_merges_per_1000_station_years': 1000 * len(other_merges) / station_years,
        'clone_merges': len(clone_merges),
        'false_splits': m.false_splits(t_all, p_all),
        'false_splits_per_station_year': m.false_splits(t_all, p_all) / station_years,
        'uncertain_per_station_year': uncertain / station_years,
        'new_station_recall': new_recall, 'new_station_precision': new_precision,
        'merge_examples': [list(map(str, x)) for x in other_merges[:5]],
    }
    # Per churn type: the first report after each event, and whether it kept
    # its station's predicted label; B-cubed over the stations the event touched.
    position = {i: k for k, i in enumerate(honest_items)}
    previous_label = {}
    kept = defaultdict(lambda: [0, 0])
    touched = defaultdict(set)
    for k, i in enumerate(honest_items):
        station = truth[i]['station']
        label = p_all[k]
        for kind in truth[i]['events']:
            touched[kind].add(station)
            if station in previous_label:
                kept[kind][1] += 1
                if label == previous_label[station] and outcome.decisions[i] == 'matched':
                    kept[kind][0] += 1
        previous_label[station] = label
    per_kind = {}
    for kind in sorted(touched):
        items = [k for k, t in enumerate(t_all) if t in touched[kind]]
        bp, br = m.bcubed(t_all, p_all, items)
        per_kind[kind] = {'stations': len(touched[kind]), 'bcubed_precision': bp, 'bcubed_recall': br,
                          'after': kept[kind][1], 'kept': kept[kind][0]}
    row['per_churn'] = per_kind
    del position
    if outcome.verdicts is None:
        return row
    verdicts, forks = outcome.verdicts, outcome.forks
    honest_stream = [truth[i]['kind'] == 'honest' and not truth[i].get('counter_reused') and
                     not truth[i].get('affected') for i in range(n)]
    replayed = [truth[i]['kind'] == 'replay' for i in range(n)]
    is_replay = [v == 'replay' for v in verdicts]
    detected, positives, alarms, honest_count = m.detection(is_replay, replayed, honest_stream)
    row.update({'replays': positives, 'replays_flagged': detected, 'replay_false_alarms': alarms,
                'honest_stream_reports': honest_count})
    fork_flag = [v == 'fork' or f in ('clone', 'pending') for v, f in zip(verdicts, forks)]
    restore_flag = [v == 'fork' or f in ('restore', 'pending') for v, f in zip(verdicts, forks)]
    _, _, fork_alarms, _ = m.detection(fork_flag, [False] * n, honest_stream)
    row['fork_false_alarms'] = fork_alarms
    by_station = defaultdict(list)
    for i in range(n):
        if truth[i]['kind'] == 'honest':
            by_station[truth[i]['station']].append(i)
    until = []
    restores = []
    for e in events:
        start = e['day'] * 86400
        if e['event'] in ('disk_clone', 'vm_clone'):
            stream = sorted(i for s in (e['station'], e['copy']) for i in by_station[s] if truth[i]['t'] >= start)
            until.append(m.reports_until_flagged(stream, fork_flag))
        elif e['event'] == 'restore':
            stream = [i for i in by_station[e['station']] if truth[i]['t'] >= start]
            restores.append(m.reports_until_flagged(stream, restore_flag))
    flagged = [u for u in until if u is not None]
    row.update({
        'clones': len(until), 'clones_flagged': len(flagged),
        'clones_flagged_within_3': sum(1 for u in flagged if u <= 3),
        'reports_until_clone_flagged_median': statistics.median(flagged) if flagged else None,
        'reports_until_clone_flagged_max': max(flagged) if flagged else None,
        'restores': len(restores), 'restores_flagged': sum(1 for u in restores if u is not None),
    })
    return row


def fmt(x, digits=4):
    if x is None:
        return '–'
    if isinstance(x, float):
        return f'{x:.{digits}f}'
    return str(x)


def markdown(rows, summary):
    out = []
    out.append(f"Fleet: {summary.get('first_fleet')} stations at the start, {summary.get('stations')} in all "
               f"(replacements and clones), {summary.get('days')} days, {summary.get('reports')} reports "
               f"({summary.get('replays')} replays), {summary.get('station_years', 0):.1f} station-years.")
    out.append('')
    out.append('| method | B³ precision | B³ recall | false merges / 1000 station-years | clone merges | '
               'false splits / station-year | uncertain / station-year | new: recall | new: precision | '
               'replays flagged | replay false alarms | clones flagged (≤ 3 reports) | reports until flagged (median, max) | '
               'fork false alarms | restores flagged |')
    out.append('|' + '---|' * 15)
    for name, r in rows:
        counter = 'replays' in r
        out.append('| ' + ' | '.join([
            name, fmt(r['bcubed_precision'], 6), fmt(r['bcubed_recall'], 6),
            f"{fmt(r['false_merges_per_1000_station_years'], 2)} ({r['false_merges']})", str(r['clone_merges']),
            fmt(r['false_splits_per_station_year'], 3), fmt(r['uncertain_per_station_year'], 3),
            fmt(r['new_station_recall']), fmt(r['new_station_precision']),
            f"{r['replays_flagged']} of {r['replays']}" if counter else '–',
            f"{r['replay_false_alarms']} of {r['honest_stream_reports']}" if counter else '–',
            f"{r['clones_flagged']} of {r['clones']} ({r['clones_flagged_within_3']})" if counter else '–',
            f"{fmt(r['reports_until_clone_flagged_median'])}, {fmt(r['reports_until_clone_flagged_max'])}"
            if counter else '–',
            str(r['fork_false_alarms']) if counter else '–',
            f"{r['restores_flagged']} of {r['restores']}" if counter else '–',
        ]) + ' |')
    out.append('')
    kinds = sorted({k for _, r in rows for k in r['per_churn']})
    out.append('Per churn type: the first report after each event that the station still reported, and whether '
               'it kept its station (matched to the label its previous report got); B³ over the stations the event touched.')
    out.append('')
    out.append('| event | ' + ' | '.join(f'{name}: kept' for name, _ in rows) + ' | ' +
               ' | '.join(f'{name}: B³ P / R' for name, _ in rows) + ' |')
    out.append('|' + '---|' * (1 + 2 * len(rows)))
    for kind in kinds:
        cells = [kind]
        for _, r in rows:
            c = r['per_churn'].get(kind)
            cells.append(f"{c['kept']} of {c['after']}" if c else '–')
        for _, r in rows:
            c = r['per_churn'].get(kind)
            cells.append(f"{c['bcubed_precision']:.5f} / {c['bcubed_recall']:.5f}" if c else '–')
        out.append('| ' + ' | '.join(cells) + ' |')
    return '\n'.join(out)


def goal_failures(r):
    problems = []
    if r.get('replays_flagged') != r.get('replays'):
        problems.append(f"{r['replays'] - r['replays_flagged']} of {r['replays']} replays not flagged")
    if r.get('replay_false_alarms'):
        problems.append(f"{r['replay_false_alarms']} honest reports flagged as replays")
    if r.get('false_merges'):
        problems.append(f"{r['false_merges']} false merges: {r['merge_examples']}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--fleet', required=True)
    parser.add_argument('--decisions')
    parser.add_argument('--vurn', default='vurn')
    parser.add_argument('--no-baselines', action='store_true')
    parser.add_argument('--json')
    parser.add_argument('--check-goals', action='store_true')
    args = parser.parse_args()
    truth = read_jsonl(os.path.join(args.fleet, 'truth.jsonl'))
    events = read_jsonl(os.path.join(args.fleet, 'events.jsonl'))
    with open(os.path.join(args.fleet, 'summary.json'), encoding='utf-8') as f:
        summary = json.load(f)
    station_years = summary['station_years']
    rows = []
    if args.decisions:
        rows.append(('recogniser', evaluate(truth, events, station_years, recogniser_outcome(args.decisions))))
    if not args.no_baselines:
        opened = open_reports(args.vurn, os.path.join(args.fleet, 'reports.txt'))
        for baseline in (fleet_baselines.ExactDigest41(), fleet_baselines.ActivationVotes(),
                         fleet_baselines.EckersleyRule()):
            rows.append((baseline.name, evaluate(truth, events, station_years, baseline_outcome(baseline, opened))))
    print(markdown(rows, summary))
    if args.json:
        with open(args.json, 'w', encoding='utf-8') as f:
            json.dump({'summary': summary, 'methods': dict(rows)}, f, indent=1)
    if args.check_goals and args.decisions:
        problems = goal_failures(rows[0][1])
        for p in problems:
            print(f'measure: goal not met: {p}', file=sys.stderr)
        return 1 if problems else 0
    return 0


if __name__ == '__main__':
    sys.exit(main())
