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
from array import array
from collections import Counter, defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fleet_baselines  # noqa: E402
import fleet_metrics as m  # noqa: E402

DAYS_PER_YEAR = 365.25


def read_jsonl(path):
    with open(path, encoding='utf-8') as f:
        return [json.loads(line) for line in f if line.strip()]


class Truth:
    """The truth of every report, kept compact: a fleet of two years holds
    millions of reports."""

    def __init__(self, path):
        self.names = []
        index = {}
        self.station = array('i')
        self.t = array('q')
        self.user = array('i')
        self.replay = bytearray()
        self.first = bytearray()
        self.reused = bytearray()
        self.affected = bytearray()
        self.events = {}
        with open(path, encoding='utf-8') as f:
            for i, line in enumerate(f):
                j = json.loads(line)
                name = j['station']
                if name not in index:
                    index[name] = len(self.names)
                    self.names.append(name)
                self.station.append(index[name])
                self.t.append(j['t'])
                self.user.append(j['user'])
                self.replay.append(j['kind'] == 'replay')
                self.first.append(bool(j['first']))
                self.reused.append(bool(j.get('counter_reused')))
                self.affected.append(bool(j.get('affected')))
                if j['events']:
                    self.events[i] = j['events']
        self.index = index

    def __len__(self):
        return len(self.station)


DECISIONS = {'matched': 0, 'new': 1, 'uncertain': 2}
VERDICTS = {}
FORKS = {}


def code(table, name):
    return table.setdefault(name, len(table))


class Outcome:
    """One method's decisions, as arrays parallel to the truth: the decision,
    the station as a number (-1 - i for report i without one), and for the
    recogniser the counter's verdict and fork kind."""

    def __init__(self, name, counter):
        self.name = name
        self.decisions = bytearray()
        self.labels = array('q')
        self.verdicts = bytearray() if counter else None
        self.forks = bytearray() if counter else None
        self._stations = {}

    def add(self, decision, station, verdict='', fork=''):
        i = len(self.decisions)
        self.decisions.append(DECISIONS.get(decision, 2))
        if decision in ('matched', 'new') and station:
            self.labels.append(self._stations.setdefault(station, len(self._stations)))
        else:
            self.labels.append(-1 - i)
        if self.verdicts is not None:
            self.verdicts.append(code(VERDICTS, verdict))
            self.forks.append(code(FORKS, fork))


def recogniser_outcome(path):
    outcome = Outcome('recogniser', counter=True)
    with open(path, encoding='utf-8') as f:
        for line in f:
            d = json.loads(line)
            if d.get('status') != 'recognised':
                outcome.add('uncertain', '')
                continue
            counter = d.get('counter') or {}
            outcome.add(d.get('decision', 'uncertain'), d.get('station') or '', counter.get('verdict', ''),
                        counter.get('fork', ''))
    return outcome


def baseline_outcomes(vurn, reports_path, baselines):
    """Runs the baselines on the reports as `vurn open --batch` opens them,
    one at a time."""
    outcomes = [Outcome(b.name, counter=False) for b in baselines]
    with open(reports_path, 'rb') as reports:
        opener = subprocess.Popen([vurn, 'open', '--batch'], stdin=reports, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        for line in opener.stdout:
            opened = json.loads(line)
            for baseline, outcome in zip(baselines, outcomes):
                decision, station = baseline.decide(opened)
                outcome.add(decision, station)
        if opener.wait() not in (0, 1):
            raise SystemExit(f'measure: {vurn} open --batch failed')
    return outcomes


def evaluate(truth, events, station_years, outcome):
    n = len(truth)
    if len(outcome.decisions) != n:
        raise SystemExit(f'measure: {outcome.name} gave {len(outcome.decisions)} decisions for {n} reports')
    matched, new, uncertain_code = DECISIONS['matched'], DECISIONS['new'], DECISIONS['uncertain']
    honest_items = [i for i in range(n) if not truth.replay[i]]
    t_all = [truth.station[i] for i in honest_items]
    p_all = [outcome.labels[i] for i in honest_items]
    # Stations copied from one another (a clone of a clone too) form a
    # family: merging two of them is a clone merge, not a false merge.
    family = {}

    def root(x):
        while family.get(x, x) != x:
            x = family[x]
        return x
    for e in events:
        if e['event'] in ('disk_clone', 'vm_clone'):
            a, b = truth.index.get(e['station']), truth.index.get(e['copy'])
            if a is not None and b is not None:
                family[root(b)] = root(a)
    merges = m.false_merges(t_all, p_all)
    # B-cubed once more with each clone family taken as one station: what
    # the recogniser gets wrong beside telling copies apart.
    family_precision, family_recall = m.bcubed([root(t) for t in t_all], p_all)
    clone_merges = [x for x in merges if root(x[1]) == root(x[2])]
    other_merges = [x for x in merges if root(x[1]) != root(x[2])]
    precision, recall = m.bcubed(t_all, p_all)
    uncertain = sum(1 for i in honest_items if outcome.decisions[i] == uncertain_code)
    first = [truth.first[i] for i in honest_items]
    names = {v: k for k, v in DECISIONS.items()}
    new_recall, new_precision = m.new_station_accuracy(first, [names[outcome.decisions[i]] for i in honest_items])
    splits = m.false_splits(t_all, p_all)
    row = {
        'reports': n, 'honest_reports': len(honest_items), 'station_years': station_years,
        'bcubed_precision': precision, 'bcubed_recall': recall,
        'bcubed_precision_clone_families_as_one': family_precision,
        'bcubed_recall_clone_families_as_one': family_recall,
        'false_merges': len(other_merges), 'false_merges_per_1000_station_years': 1000 * len(other_merges) / station_years,
        'clone_merges': len(clone_merges),
        'false_splits': splits, 'false_splits_per_station_year': splits / station_years,
        'uncertain': uncertain, 'uncertain_per_station_year': uncertain / station_years,
        'new_station_recall': new_recall, 'new_station_precision': new_precision,
        'merge_examples': [[truth.names[x[1]], truth.names[x[2]]] for x in other_merges[:10]],
    }
    # Per churn type: the first report after each event, and whether it kept
    # its station's predicted label; B-cubed over the stations the event touched.
    previous_label = {}
    kept = defaultdict(lambda: [0, 0])
    touched = defaultdict(set)
    for k, i in enumerate(honest_items):
        station = truth.station[i]
        label = p_all[k]
        for kind in truth.events.get(i, ()):
            touched[kind].add(station)
            if station in previous_label:
                kept[kind][1] += 1
                if label == previous_label[station] and outcome.decisions[i] == matched:
                    kept[kind][0] += 1
        previous_label[station] = label
    per_kind = {}
    for kind in sorted(touched):
        items = [k for k, t in enumerate(t_all) if t in touched[kind]]
        bp, br = m.bcubed(t_all, p_all, items)
        per_kind[kind] = {'stations': len(touched[kind]), 'bcubed_precision': bp, 'bcubed_recall': br,
                          'after': kept[kind][1], 'kept': kept[kind][0]}
    row['per_churn'] = per_kind
    del new
    if outcome.verdicts is None:
        return row
    replay_code = VERDICTS.get('replay', -1)
    fork_code = VERDICTS.get('fork', -1)
    clone_kinds = {FORKS.get('clone', -1), FORKS.get('pending', -1)}
    restore_kinds = {FORKS.get('restore', -1), FORKS.get('pending', -1)}
    honest_stream = [not (truth.replay[i] or truth.reused[i] or truth.affected[i]) for i in range(n)]
    is_replay = [v == replay_code for v in outcome.verdicts]
    detected, positives, alarms, honest_count = m.detection(is_replay, truth.replay, honest_stream)
    row.update({'replays': positives, 'replays_flagged': detected, 'replay_false_alarms': alarms,
                'honest_stream_reports': honest_count})
    fork_flag = [v == fork_code or f in clone_kinds for v, f in zip(outcome.verdicts, outcome.forks)]
    restore_flag = [v == fork_code or f in restore_kinds for v, f in zip(outcome.verdicts, outcome.forks)]
    # A false alarm is a fork said of an honest report; the fork kind the
    # station carries afterwards is the same alarm, not a new one.
    said_fork = [v == fork_code for v in outcome.verdicts]
    _, _, fork_alarms, _ = m.detection(said_fork, [False] * n, honest_stream)
    row['fork_false_alarms'] = fork_alarms
    verdict_names = {v: k for k, v in VERDICTS.items()}
    row['verdicts_on_honest_stream'] = dict(sorted(
        (verdict_names[v], c) for v, c in Counter(outcome.verdicts[i] for i in range(n) if honest_stream[i]).items()))
    by_station = defaultdict(list)
    for i in range(n):
        if not truth.replay[i]:
            by_station[truth.station[i]].append(i)
    until = []
    restores = []
    for e in events:
        start = e['day'] * 86400
        if e['event'] in ('disk_clone', 'vm_clone'):
            stations = [truth.index.get(e['station']), truth.index.get(e['copy'])]
            stream = sorted(i for s in stations if s is not None for i in by_station[s] if truth.t[i] >= start)
            until.append(m.reports_until_flagged(stream, fork_flag))
        elif e['event'] == 'restore':
            stream = [i for i in by_station[truth.index.get(e['station'])] if truth.t[i] >= start]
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
    truth = Truth(os.path.join(args.fleet, 'truth.jsonl'))
    events = read_jsonl(os.path.join(args.fleet, 'events.jsonl'))
    with open(os.path.join(args.fleet, 'summary.json'), encoding='utf-8') as f:
        summary = json.load(f)
    station_years = summary['station_years']
    rows = []
    if args.decisions:
        rows.append(('recogniser', evaluate(truth, events, station_years, recogniser_outcome(args.decisions))))
    if not args.no_baselines:
        baselines = [fleet_baselines.ExactDigest41(), fleet_baselines.ActivationVotes(), fleet_baselines.EckersleyRule()]
        for outcome in baseline_outcomes(args.vurn, os.path.join(args.fleet, 'reports.txt'), baselines):
            rows.append((outcome.name, evaluate(truth, events, station_years, outcome)))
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
